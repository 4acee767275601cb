#!/usr/bin/env bash
# Fault injection for velmora-cli, run by hand (as root: foreign-owned maps, a small tmpfs for the full
# disk). Every case runs in a sandbox of its own beside a folder the program must never touch, and each
# group prints: cases run, maps damaged, writes outside, failures reported as success. All three must be 0.
#   scripts/faults.sh [BUILD_DIR]        (default build; velmora-cli is taken from BUILD_DIR/bin)
# FAULT_GROUPS picks groups by name (group_hostile, group_spellings, group_permissions, group_full_disk,
# group_kill, group_concurrent, group_dotdot_links, group_swap_races, group_attributes, group_two_spellings,
# group_stopped_holder, group_leftovers), comma-separated. Some groups print counts of their own after the
# four (outside content read in, temporary files left, ...); those must be 0 too. FAULT_RACE_RUNS sets the
# runs per command of group_swap_races (default 200).
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli="$build/bin/velmora-cli"
[ -x "$cli" ] || { echo "faults.sh: $cli not built (cmake --build $build --target velmora-cli)" >&2; exit 2; }
exec python3 scripts/faults.py "$(realpath "$cli")" "$(realpath tests/fixtures/maps/gt-ozi/ace.map)"
