#!/usr/bin/env bash
# Checks the project's C++ against .clang-format and .clang-tidy and fails on any finding.
#   scripts/lint.sh [--fix] [BUILD_DIR]
# BUILD_DIR is a configured build folder whose compile_commands.json clang-tidy reads (CI passes the
# folder that ./test.sh built); without one, a folder of its own (build-lint) is configured and only
# Qt's generated sources are made in it. --fix rewrites the files in the clang-format style instead of
# reporting them; clang-tidy's findings are always left to a person. JOBS sets clang-tidy's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
build_dir=
for arg in "$@"; do
  case "$arg" in
    --fix) fix=1 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    -*) echo "lint.sh: unknown option $arg" >&2; exit 2 ;;
    *) build_dir=$arg ;;
  esac
done
jobs=${JOBS:-$(nproc)}

./scripts/deps.sh clang-format clang-tidy

# Our sources only: the fixtures are data, the build folders hold generated code.
mapfile -t sources < <(find src apps tests bench fuzz -path tests/fixtures -prune -o \
                         -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)

status=0

# On Windows std::filesystem takes a narrow string in the ANSI code page, so a UTF-8 name is spelled
# wrongly and a long one fails: the programs reach files through the platform layer, whose Windows side
# uses the wide long-path form. Only the POSIX side of that layer may use std::filesystem.
echo "== std::filesystem"
if grep -n -E 'std::filesystem|<filesystem>' $(find src apps -type f \( -name '*.cpp' -o -name '*.h' \) \
     ! -name '*_posix.cpp' | sort); then
  echo "std::filesystem: use the platform layer's file routines in the lines above"
  status=1
fi

if [ "$fix" -eq 1 ]; then
  clang-format -i "${sources[@]}"
  echo "clang-format: ${#sources[@]} files formatted"
else
  echo "== clang-format"
  if ! clang-format --dry-run --Werror "${sources[@]}"; then
    echo "clang-format: findings above (scripts/lint.sh --fix rewrites the files)"
    status=1
  fi
fi

echo "== clang-tidy"
if [ -z "$build_dir" ]; then
  build_dir=build-lint
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS=ON \
        -DVELMORA_BUILD_BENCH=ON -DCMAKE_GLOBAL_AUTOGEN_TARGET=ON >/dev/null
  cmake --build "$build_dir" --target autogen --parallel "$jobs" >/dev/null
fi
if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "lint.sh: $build_dir/compile_commands.json is missing; configure that folder first" >&2
  exit 2
fi

root=$(pwd)
ours="^$root/(src|apps|tests|bench|fuzz)/"
# The build's flags may make warnings errors (VELMORA_WERROR): compiler warnings are the compiler's
# business, not clang-tidy's, and gcc-only options mean nothing to clang.
tidy_args=(-p "$build_dir" -quiet -j "$jobs" -header-filter "$ours"
           -extra-arg=-Wno-error -extra-arg=-Wno-unknown-warning-option)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! run-clang-tidy "${tidy_args[@]}" "$ours" >"$log" 2>&1; then
  status=1
fi
grep -v -e '^[0-9]* warnings\? generated\.$' -e '^Suppressed [0-9]* warnings' \
     -e '^Use -header-filter=' -e '^clang-tidy' "$log" || true

# The fuzz targets are built only with clang, so the build folder has no commands for them; clang-tidy
# borrows the flags of a neighbouring file.
mapfile -t fuzz_sources < <(find fuzz -name '*.cpp' | sort)
if [ ${#fuzz_sources[@]} -gt 0 ] &&
   ! clang-tidy -p "$build_dir" --quiet --header-filter="$ours" --extra-arg=-Wno-error \
       "${fuzz_sources[@]}" 2>/dev/null; then
  status=1
fi

if [ "$status" -ne 0 ]; then
  echo "lint.sh: findings above"
else
  echo "lint.sh: clean"
fi
exit "$status"
