# Install layout: the programs in bin, the files they read in share/velmora (the programs look there,
# in <exe dir>/../share/velmora, after their own folder), and what a desktop needs to list them.
# Test programs, the test substitute library and the benchmark helpers have no install rules.
include(GNUInstallDirs)

set(VELMORA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# tolva-panels-demo is a developer's look at the progress panels, not a user program: it stays in
# the build tree.
foreach(program velmora velmora-cli tolva-copy TolvaSettings)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The menu entry and icon of a window program, both named by its application id.
function(velmora_install_desktop_entry program id)
  if(TARGET ${program})
    install(FILES ${VELMORA_PACKAGING_DIR}/${id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${VELMORA_PACKAGING_DIR}/${id}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endfunction()
velmora_install_desktop_entry(velmora org.velmora.Velmora)
velmora_install_desktop_entry(TolvaSettings org.velmora.TolvaSettings)

install(FILES ${PROJECT_SOURCE_DIR}/help/help_ru.htm DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora)
if(TARGET velmora)
  install(FILES ${PROJECT_SOURCE_DIR}/src/gui/panels/controller.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora)
  install(FILES ${VELMORA_PACKAGING_DIR}/org.velmora.Velmora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The package is "velmora" while the project is "Velmora", so the doc folder is named here rather
# than taken from CMAKE_INSTALL_DOCDIR.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${VELMORA_PACKAGING_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmora)
