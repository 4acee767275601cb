#!/usr/bin/env bash
# Builds the Windows console programs and the core test programs with mingw-w64 and runs the tests under
# Wine. Installs mingw-w64 and Wine when they are missing (Debian 12). The Windows programs need no Qt:
# the GUI is built on Windows itself (docs/WINDOWS.md).
#
#   scripts/build-windows.sh [BUILD_DIR]       default: build-win
#
# VELMORA_WIN_TESTS: the ctest -L pattern of the test programs to run (default: the platform, map-file and
# engine tests; "." for all that the Windows build has);
# VELMORA_WIN_JOBS: build jobs (default 2);
# VELMORA_WIN_TABLE: empty to leave out the table of names and paths (tests/apps/names_table.sh).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$here/build-win}")
deps=$build/deps
jobs=${VELMORA_WIN_JOBS:-2}
tests=${VELMORA_WIN_TESTS:-^(platform|mapfiles|engine)_tests$}
start=$(date +%s)
stamp() { echo "== $1 ($(( $(date +%s) - start )) s)"; }

# 1. The cross compiler, Wine and the sources of GoogleTest.
missing=()
for p in mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 googletest libxxhash-dev cmake ninja-build; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
stamp "tools ready"

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
# A Wine prefix of the build's own, made once, so that no user's Wine set-up is touched or needed.
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no offer to install Mono or Gecko on the prefix's first start
# No display, wanted or used: the programs and the tests are console ones, and without one Wine shows no
# first-start window that could wait for a click (as on CI, where there is none).
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1 || true
  wineserver -w || true
fi
stamp "wine prefix ready"

# 2. GoogleTest built with the cross compiler, and the xxHash header, into one folder of Windows libraries.
if [ ! -f "$deps/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps" -Dgtest_disable_pthreads=OFF -DBUILD_GMOCK=ON >/dev/null
  cmake --build "$build/googletest" --parallel "$jobs" >/dev/null
  cmake --install "$build/googletest" >/dev/null
fi
mkdir -p "$deps/include"
cp -u /usr/include/xxhash.h "$deps/include/"
stamp "GoogleTest for Windows ready"

# A Russian locale of the build's own (nothing installed for the system): Wine takes its ANSI code page
# from it, 1251, for the test of names in that code page.
if [ ! -d "$build/locale/ru_RU.UTF-8" ]; then
  mkdir -p "$build/locale"
  localedef -i ru_RU -f UTF-8 "$build/locale/ru_RU.UTF-8" 2>/dev/null || true
fi

# 3. The core libraries, the console programs and the core tests.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$build/velmora" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DVELMORA_WIN_DEPS="$deps" \
  -DVELMORA_WITH_QT=OFF -DVELMORA_BUILD_GUI=OFF -DVELMORA_WITH_GDAL=OFF -DVELMORA_BUILD_BENCH=OFF \
  -DVELMORA_BUILD_TESTS=ON -DVELMORA_WINE_LOCPATH="$build/locale" >/dev/null
cmake --build "$build/velmora" --parallel "$jobs"
stamp "Windows programs built"

# 4. The tests, each program run by Wine.
wineserver -p 2>/dev/null || true # one server for the whole run: each test starts in a fraction of a second
# The first program of a new server starts the prefix's own services; when two tests are that first program
# at once (one of them in another locale), one can hang until its timeout. One program alone goes first.
"$wine" cmd /c exit >/dev/null 2>&1 || true
status=0
ctest --test-dir "$build/velmora" -L "$tests" --output-on-failure --timeout 300 -j "$jobs" || status=$?
# Now and then Wine fails to start a program at all: the test fails at once with no output of its own.
# Failed tests get one more run, alone; a fault of the program fails again and fails the run.
if [ "$status" -ne 0 ]; then
  echo "== running the failed tests once more, one at a time"
  status=0
  ctest --test-dir "$build/velmora" --rerun-failed --output-on-failure --timeout 300 -j 1 || status=$?
fi
# The table of names and paths, each program run by Wine as a user runs it, in an English and a Russian
# locale (the build's own, for Wine's code page 1251).
if [ -n "${VELMORA_WIN_TABLE-1}" ]; then
  echo "== names and paths under Wine"
  LOCPATH=$build/locale bash "$here/tests/apps/names_table.sh" "$build/velmora/bin" \
    "$here/tests/fixtures/maps/gt-ozi" "$wine" || status=1
fi
wineserver -k 2>/dev/null || true
stamp "tests done"
exit $status
