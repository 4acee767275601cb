#!/usr/bin/env bash
# Builds the Debian package (Release, no tests) and checks it without installing it: the menu entries
# and the AppStream file pass their validators, the unpacked package holds exactly the expected files,
# and every program answers --version from there without a display and without writing settings.
#
#   scripts/package.sh [--install]
#
# --install also installs the package through apt-get as a user would, finds the programs on the PATH
# and the menu entry in place, runs them on samples/maps, takes the package away again (once by purge,
# once by remove) and checks that nothing of it remains.
# BUILD_DIR (default build-package) names the build folder; the package is written there.
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/package.sh [--install]"
install_check=false
for arg in "$@"; do
  case "$arg" in
    --install) install_check=true ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) echo "package.sh: unknown argument $arg" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done

./scripts/deps.sh dpkg-dev desktop-file-utils appstream

build_dir=${BUILD_DIR:-build-package}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
  -DVELMORA_BUILD_BENCH=OFF "${launcher[@]}"
cmake --build "$build_dir" --parallel "${JOBS:-$(nproc)}"
rm -f "$build_dir"/velmora_*.deb
(cd "$build_dir" && cpack -G DEB)
debs=("$build_dir"/velmora_*.deb)
deb=$(realpath "${debs[0]}")
version=$(dpkg-deb --field "$deb" Version)
echo "== $deb"
dpkg-deb --field "$deb" Package Version Architecture Section Depends

faults=()
fault() {
  faults+=("$1")
  echo "FAULT: $1" >&2
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg -x "$deb" "$root"

echo "== validators"
# desktop-file-validate exits 0 on warnings and hints: a clean entry prints nothing.
if ! out=$(desktop-file-validate "$root"/usr/share/applications/*.desktop 2>&1) || [ -n "$out" ]; then
  fault "desktop-file-validate: $out"
fi
if ! out=$(appstreamcli validate --no-net "$root"/usr/share/metainfo/org.velmora.Velmora.metainfo.xml 2>&1); then
  fault "appstreamcli validate: $out"
fi
echo "$out"

echo "== files"
outside=$(find "$root" -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fault "the package holds files outside /usr: $outside"
cmake -DPREFIX="$root/usr" -P packaging/CheckInstalledTree.cmake || fault "the package's files differ from packaging/installed-files.txt"

echo "== --version from the unpacked package, no display"
home=$scratch/home
mkdir -p "$home"
for program in velmora velmora-cli tolva-copy TolvaSettings; do
  rc=0
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u VELMORA_CONFIG_DIR HOME="$home" \
    XDG_CONFIG_HOME="$home/.config" timeout 30 "$root/usr/bin/$program" --version 2>&1 </dev/null) || rc=$?
  echo "$program --version (exit $rc): $(head -n 1 <<<"$out")"
  if [ "$rc" -ne 0 ]; then
    fault "$program --version exits $rc"
  elif ! grep -qiF -- "$program" <<<"$out" || ! grep -qF -- "$version" <<<"$out" || ! grep -qi 'GPL' <<<"$out"; then
    fault "$program --version does not name the program, version $version and its licence: $out"
  fi
done
# --version touches no settings: nothing in the home folder, nothing new beside the programs.
if [ -n "$(ls -A "$home")" ]; then
  fault "--version wrote into the home folder: $(cd "$home" && find . -mindepth 1 | tr '\n' ' ')"
fi
cmake -DPREFIX="$root/usr" -P packaging/CheckInstalledTree.cmake >/dev/null ||
  fault "the programs wrote files into the unpacked package"

# The installed programs at work on the sample collection, with a scratch home folder.
run_installed() {
  local rc=0
  env -u VELMORA_CONFIG_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen \
    timeout 60 "$@" >"$scratch/run.log" 2>&1 </dev/null || rc=$?
  [ "$rc" -eq 0 ] || fault "installed $* exits $rc: $(tail -n 3 "$scratch/run.log")"
}

if $install_check && [ "$(dpkg-query -W -f='${db:Status-Status}' velmora 2>/dev/null || true)" = installed ]; then
  fault "velmora is installed already; --install checks a fresh install and would take it away"
elif $install_check; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  mapfile -t owned < <(grep -v '^#' packaging/installed-files.txt | sed 's|^|/usr/|')
  # Settings files that stand in /usr/bin before the run are not this run's doing.
  settings_before=()
  for path in /usr/bin/vlm.ini /usr/bin/tolva.ini; do
    [ ! -e "$path" ] || settings_before+=("$path")
  done
  # Once taken away by purge and once by remove: the package has no configuration files, so remove
  # alone must leave nothing either, not even a "config-files" record.
  for removal in purge remove; do
    echo "== apt-get install, PATH, menu entry, apt-get $removal"
    "${sudo_cmd[@]}" apt-get install -y -q "$deb"
    for program in velmora velmora-cli tolva-copy TolvaSettings; do
      found=$(command -v "$program" || true)
      echo "$program: ${found:-not on the PATH}"
      [ "$found" = "/usr/bin/$program" ] || fault "$program is not on the PATH as /usr/bin/$program"
    done
    [ -f /usr/share/applications/org.velmora.Velmora.desktop ] || fault "no menu entry for Velmora"
    # Their settings go to the user's configuration folder, never into /usr/bin, where the package
    # could not take them away.
    rm -rf "$home" && mkdir -p "$home"
    run_installed velmora-cli list --recursive samples/maps
    run_installed velmora --quit-after-load --recursive samples/maps
    "${sudo_cmd[@]}" apt-get "$removal" -y -q velmora
    for path in "${owned[@]}" /usr/share/velmora /usr/share/doc/velmora; do
      [ ! -e "$path" ] || fault "$path remains after apt-get $removal"
    done
    for path in /usr/bin/vlm.ini /usr/bin/tolva.ini; do
      if [ -e "$path" ] && [[ " ${settings_before[*]} " != *" $path "* ]]; then
        fault "the installed programs wrote $path, which remains after apt-get $removal; removed now"
        "${sudo_cmd[@]}" rm -f "$path"
      fi
    done
    status=$(dpkg-query -W -f='${db:Status-Status}' velmora 2>/dev/null || true)
    if [ -n "$status" ] && [ "$status" != not-installed ]; then
      fault "dpkg still lists velmora as '$status' after apt-get $removal"
    fi
  done
fi

if [ ${#faults[@]} -ne 0 ]; then
  echo "package.sh: ${#faults[@]} fault(s), see above; package $deb" >&2
  exit 1
fi
echo "package.sh: $deb checked"
