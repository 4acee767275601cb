# cpack -G DEB: one package "velmora" with every installed file. Its dependencies are found by
# dpkg-shlibdeps (package dpkg-dev) from the libraries the programs link, so they name the Debian
# Qt 6 packages the build used.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora developers")
set(CPACK_PACKAGE_CONTACT "Velmora developers <velmora@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://example.org/velmora")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue, check and copy collections of calibrated raster maps")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Velmora lists thousands of OziExplorer .map calibration files in one\n"
  "window, checks them for missing images, duplicate names and borders,\n"
  "fixes them in place and copies maps with their images. Large copies run\n"
  "through Tolva, its copy engine, which plans each copy by drive and copies\n"
  "with direct I/O.\n"
  "\n"
  "Programs: velmora (the main window), velmora-cli (the same commands for\n"
  "scripts), tolva-copy (the copy engine from the command line) and\n"
  "TolvaSettings (the editor of the copy engine's settings).")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
