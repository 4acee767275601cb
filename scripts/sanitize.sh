#!/usr/bin/env bash
# Builds the tests of the layers that run threads (map files, engine, map commands) under ThreadSanitizer
# and under AddressSanitizer with UndefinedBehaviorSanitizer, each in a build folder of its own, and runs
# them. Slow; not part of ./test.sh.
#   scripts/sanitize.sh [thread|address,undefined ...]    (both when none is given)
# SANITIZE_BUILD_PREFIX names the build folders (default build-sanitize), JOBS the build's parallelism.
set -uo pipefail
cd "$(dirname "$0")/.."

prefix=${SANITIZE_BUILD_PREFIX:-build-sanitize}
jobs=${JOBS:-$(nproc)}
sanitizers=("$@")
[ ${#sanitizers[@]} -eq 0 ] && sanitizers=(thread address,undefined)

export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS=${TSAN_OPTIONS:-"halt_on_error=1 second_deadlock_stack=1"}
export ASAN_OPTIONS=${ASAN_OPTIONS:-"detect_leaks=1 abort_on_error=1"}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-"print_stacktrace=1 halt_on_error=1"}

programs=(mapfiles_tests engine_tests operations_tests)

status=0
for san in "${sanitizers[@]}"; do
  dir="$prefix-${san//,/-}"
  echo "== $san in $dir"
  if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE="$san" \
         -DVELMORA_BUILD_GUI=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null ||
     ! cmake --build "$dir" --target "${programs[@]}" --parallel "$jobs"; then
    echo "== $san: build failed"
    status=1
    continue
  fi
  # ThreadSanitizer cannot map its shadow memory under the kernel's widest address randomisation;
  # run it without randomisation where setarch can switch it off.
  runner=()
  if [ "$san" = thread ] && command -v setarch >/dev/null; then
    runner=(setarch "$(uname -m)" -R)
  fi
  for program in "${programs[@]}"; do
    if "${runner[@]}" "$dir/bin/$program"; then
      echo "== $san $program: passed"
    else
      echo "== $san $program: FAILED"
      status=1
    fi
  done
done
exit $status
