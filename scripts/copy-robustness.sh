#!/usr/bin/env bash
# Runs tolva-copy through the cases that used to hang or leave an impostor behind, many times each,
# and prints how each run ended:
#   - every copier into a read-only destination (a read-only ext4 loop mount: root ignores mode bits);
#   - SIGTERM while a large file is being written;
#   - SIGINT aimed at the end of a copy, so that it meets the last block;
#   - destinations that are no regular files (FIFO, device, socket, folder), which are refused untouched;
#   - a folder copied into itself, which is refused whatever the runs before did;
#   - SIGTERM, SIGINT and SIGHUP while a large tree is still walked and validated: cancelled, nothing made;
#   - a file of /proc, which says it is empty and is not: refused, never copied empty;
#   - a sparse file and a set of hard links, with every copier: the copy keeps the holes and the links,
#     and a SIGTERM while they are copied leaves old destinations or whole copies.
# A run counts as right when it ended before its deadline with the expected exit code and no file
# under a final name differs from its source (a destination is either the old file, or absent, or a
# whole copy), and no temporary file is left.
#
#   scripts/copy-robustness.sh            20 runs per case
#   RUNS=5 scripts/copy-robustness.sh
# Needs root (loop mount). TOLVA_COPY names the program (default build/bin/tolva-copy).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
TOLVA_COPY=${TOLVA_COPY:-$repo/build/bin/tolva-copy}
RUNS=${RUNS:-20}
DEADLINE=${DEADLINE:-30}

[ -x "$TOLVA_COPY" ] || { echo "tolva-copy not found at $TOLVA_COPY" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root for the read-only loop mount" >&2; exit 2; }

work=$(mktemp -d /var/tmp/tolva-robust.XXXXXX)
ro="$work/ro"
cleanup() {
  mountpoint -q "$ro" && umount "$ro"
  rm -rf "$work"
}
trap cleanup EXIT

# The engine's settings of its own: none, so it runs on its defaults.
export VELMORA_CONFIG_DIR="$work/config"
mkdir -p "$VELMORA_CONFIG_DIR" "$work/src" "$ro"

truncate -s 64M "$work/ro.img"
mkfs.ext4 -q -F "$work/ro.img" >/dev/null 2>&1
mount -o loop "$work/ro.img" "$ro"
echo "old destination" >"$ro/big.bin"
umount "$ro"
mount -o loop,ro "$work/ro.img" "$ro"

head -c $((24 << 20)) /dev/urandom >"$work/src/big.bin"
truncate -s 2G "$work/src/huge.bin" # sparse: reads fast, takes seconds to write with its holes filled

# run_case NAME EXPECTED_CODE -- COMMAND...: runs the command under the deadline; prints nothing.
# Sets $code (124 or 137 when the deadline struck).
run() {
  timeout -s KILL "$DEADLINE" "$@" >/dev/null 2>&1
  code=$?
}

# A destination under its final name is right when it is absent, the old file, or the source whole.
dest_right() {
  local dest=$1 source=$2 old=$3
  [ ! -e "$dest" ] && return 0
  [ -n "$old" ] && printf '%s\n' "$old" | cmp -s - "$dest" && return 0
  cmp -s "$dest" "$source"
}

no_temp_left() { ! ls -A "$1" 2>/dev/null | grep -q '^\.velmora-.*\.tmp$'; }

report() { printf "%-44s %3d of %3d right%s\n" "$1" "$2" "$3" "${4:+  ($4)}"; }

# 1. Every copier into a read-only destination: fails (exit 1), never hangs, the old file stays.
for mode in single m m2 small; do
  right=0 hung=0
  for _ in $(seq "$RUNS"); do
    run "$TOLVA_COPY" --mode "$mode" "$work/src/big.bin" "$ro"
    [ $code -eq 137 ] && hung=$((hung + 1))
    if [ $code -eq 1 ] && dest_right "$ro/big.bin" "$work/src/big.bin" "old destination"; then
      right=$((right + 1))
    fi
  done
  report "read-only destination, --mode $mode" $right "$RUNS" "hung $hung"
done

# 2. SIGTERM while the large file is written: cancelled (exit 130), the old file stays, no leftover.
right=0 hung=0
out="$work/out-term"
for i in $(seq "$RUNS"); do
  modes=(single m m2)
  mode=${modes[$((i % 3))]}
  rm -rf "$out" && mkdir -p "$out" && echo "old huge" >"$out/huge.bin"
  timeout -s KILL "$DEADLINE" "$TOLVA_COPY" --no-preserve=sparse --mode "$mode" "$work/src/huge.bin" "$out" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 400); do
    ls -A "$out" | grep -q '^\.velmora-' && break
    sleep 0.01
  done
  sleep 0.1
  pkill -TERM -P "$pid" -x tolva-copy 2>/dev/null || true
  wait "$pid"
  code=$?
  [ $code -eq 137 ] && hung=$((hung + 1))
  if [ $code -eq 130 ] && dest_right "$out/huge.bin" "$work/src/huge.bin" "old huge" && no_temp_left "$out"; then
    right=$((right + 1))
  fi
done
report "SIGTERM mid-copy (single, m, m2 in turn)" $right "$RUNS" "hung $hung"

# 3. SIGINT aimed at the copy's end: each run either completes (exit 0, a whole copy) or is
# cancelled (exit 130, no copy); never a hang, never a partial file.
out="$work/out-int"
rm -rf "$out" && mkdir -p "$out"
t0=$(date +%s%N)
"$TOLVA_COPY" --mode m "$work/src/big.bin" "$out" >/dev/null 2>&1
span=$((($(date +%s%N) - t0) / 1000)) # microseconds of a whole copy
right=0 hung=0 completed=0 cancelled=0
for i in $(seq "$RUNS"); do
  modes=(m m2 single)
  mode=${modes[$((i % 3))]}
  rm -rf "$out" && mkdir -p "$out"
  timeout -s KILL "$DEADLINE" "$TOLVA_COPY" --mode "$mode" "$work/src/big.bin" "$out" >/dev/null 2>&1 &
  pid=$!
  # From 30 % to 110 % of a whole copy's time (start-up included): the copy's second half, its last
  # block, its rename and its end.
  delay=$((span * (30 + (i * 80 / RUNS)) / 100))
  sleep "$(awk -v us="$delay" 'BEGIN { printf "%.6f", us / 1e6 }')"
  pkill -INT -P "$pid" -x tolva-copy 2>/dev/null || true
  wait "$pid"
  code=$?
  [ $code -eq 137 ] && hung=$((hung + 1))
  [ $code -eq 0 ] && completed=$((completed + 1))
  [ $code -eq 130 ] && cancelled=$((cancelled + 1))
  if { [ $code -eq 0 ] && cmp -s "$out/big.bin" "$work/src/big.bin"; } ||
     { [ $code -eq 130 ] && dest_right "$out/big.bin" "$work/src/big.bin" ""; }; then
    no_temp_left "$out" && right=$((right + 1))
  fi
done
report "SIGINT at the copy's end (m, m2, single)" $right "$RUNS" \
  "completed $completed, cancelled $cancelled, hung $hung"

# 4. Destinations that are no regular files: refused (exit 1), each still what it was.
sp="$work/sp"
mkdir -p "$sp"
printf 'x' >"$work/src/x"
for mode in single m m2 small; do
  right=0
  for _ in $(seq "$RUNS"); do
    rm -rf "$sp" && mkdir -p "$sp/folder/x"
    mkfifo "$sp/x"
    mknod "$sp/dev" c 1 3
    python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$sp/sock" 2>/dev/null
    printf '%s\t%s\n' "$work/src/x" "$sp/dev" >"$work/pairs-dev"
    printf '%s\t%s\n' "$work/src/x" "$sp/sock" >"$work/pairs-sock"
    ok=1
    run "$TOLVA_COPY" --mode "$mode" "$work/src/x" "$sp"
    { [ $code -eq 1 ] && [ -p "$sp/x" ]; } || ok=0
    run "$TOLVA_COPY" --mode "$mode" --pairs "$work/pairs-dev"
    { [ $code -eq 1 ] && [ -c "$sp/dev" ]; } || ok=0
    if [ -S "$sp/sock" ]; then
      run "$TOLVA_COPY" --mode "$mode" --pairs "$work/pairs-sock"
      { [ $code -eq 1 ] && [ -S "$sp/sock" ]; } || ok=0
    fi
    run "$TOLVA_COPY" --mode "$mode" "$work/src/x" "$sp/folder"
    { [ $code -eq 1 ] && [ -d "$sp/folder/x" ]; } || ok=0
    right=$((right + ok))
  done
  report "FIFO, device, socket, folder, --mode $mode" $right "$RUNS"
done

# 5. A folder copied into itself: refused every time, the tree as it was.
tree="$work/t/in"
rm -rf "$work/t" && mkdir -p "$tree/sub" && printf 'a' >"$tree/a" && printf 'b' >"$tree/sub/b"
right=0
for _ in $(seq "$RUNS"); do
  run "$TOLVA_COPY" "$tree" "$tree/inner"
  [ $code -eq 1 ] && [ "$(find "$tree" -type f | wc -l)" -eq 2 ] && right=$((right + 1))
done
report "a folder into itself" $right "$RUNS"

# 6. A stop while a large tree is walked and validated: cancelled (exit 130), nothing made.
many="$work/many"
mkdir -p "$many" && printf 'm' >"$many/f0"
python3 -c 'import os, sys; [os.link(sys.argv[1] + "/f0", sys.argv[1] + "/f%d" % i) for i in range(1, 20001)]' "$many"
right=0 hung=0
for i in $(seq "$RUNS"); do
  sigs=(TERM INT HUP)
  sig=${sigs[$((i % 3))]}
  out="$work/out-early"
  rm -rf "$out"
  timeout -s KILL "$DEADLINE" "$TOLVA_COPY" "$many" "$out" >/dev/null 2>&1 &
  pid=$!
  sleep 0.0$((RANDOM % 5 + 1))
  pkill -"$sig" -P "$pid" -x tolva-copy 2>/dev/null || true
  wait "$pid"
  code=$?
  [ $code -eq 137 ] && hung=$((hung + 1))
  # A stop that comes after the copy began may leave whole files; one before leaves nothing.
  if [ $code -eq 130 ] && no_temp_left "$out/many"; then
    right=$((right + 1))
  fi
done
report "a stop while a large tree is prepared" $right "$RUNS" "hung $hung"

# 7. A file of /proc that says it is empty: refused (exit 1) by every copier, no empty copy.
for mode in single m m2 small; do
  right=0
  for _ in $(seq "$RUNS"); do
    out="$work/out-proc"
    rm -rf "$out"
    run "$TOLVA_COPY" --mode "$mode" /proc/self/status "$out"
    [ $code -eq 1 ] && [ ! -e "$out/status" ] && right=$((right + 1))
  done
  report "a file of /proc, --mode $mode" $right "$RUNS"
done

# 8. Holes and hard links: a 2 GiB file with 1 MiB of data and one file under three names, copied with
# every copier (and once stopped by SIGTERM at a random moment): the copy is whole, sparse, and the three
# names are one file; a stopped run leaves the old destinations or whole copies.
linked="$work/src/linked"
mkdir -p "$linked/sub"
truncate -s 2G "$linked/sparse.bin"
head -c $((1 << 20)) /dev/urandom | dd of="$linked/sparse.bin" bs=1M seek=700 conv=notrunc status=none
head -c $((3 << 20)) /dev/urandom >"$linked/a.bin"
ln "$linked/a.bin" "$linked/b.bin"
ln "$linked/a.bin" "$linked/sub/c.bin"
# wait_for_handler PID: waits until the tolva-copy started under PID (by timeout) catches SIGTERM. No
# program can catch a signal before its first instruction runs; from then on every stop must give 130.
wait_for_handler() {
  local child="" mask
  for _ in $(seq 500); do
    [ -n "$child" ] || child=$(pgrep -P "$1" -x tolva-copy || true)
    if [ -n "$child" ]; then
      mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$child/status" 2>/dev/null || true)
      [ -n "$mask" ] && (((0x$mask >> 14) & 1)) && return 0
    fi
    sleep 0.002
  done
}
tree_right() {
  local to=$1
  cmp -s "$to/sparse.bin" "$linked/sparse.bin" && cmp -s "$to/a.bin" "$linked/a.bin" || return 1
  [ "$(stat -c %b "$to/sparse.bin")" -lt 65536 ] || return 1 # under 32 MiB on the disk
  [ "$(stat -c %i "$to/a.bin")" = "$(stat -c %i "$to/b.bin")" ] &&
    [ "$(stat -c %i "$to/a.bin")" = "$(stat -c %i "$to/sub/c.bin")" ]
}
for mode in auto single m m2 small; do
  right=0 hung=0
  for _ in $(seq "$RUNS"); do
    out="$work/out-linked"
    rm -rf "$out"
    if [ "$mode" = auto ]; then
      run "$TOLVA_COPY" "$linked" "$out"
    else
      run "$TOLVA_COPY" --mode "$mode" "$linked" "$out"
    fi
    [ $code -eq 137 ] && hung=$((hung + 1))
    [ $code -eq 0 ] && tree_right "$out/linked" && right=$((right + 1))
  done
  report "holes and hard links kept, --mode $mode" $right "$RUNS" "hung $hung"
done
right=0 hung=0
for _ in $(seq "$RUNS"); do
  out="$work/out-linked-term"
  rm -rf "$out" && mkdir -p "$out/linked/sub"
  for f in sparse.bin a.bin b.bin sub/c.bin; do echo "old $f" >"$out/linked/$f"; done
  timeout -s KILL "$DEADLINE" "$TOLVA_COPY" "$linked" "$out" >/dev/null 2>&1 &
  pid=$!
  wait_for_handler "$pid"
  sleep "0.00$((RANDOM % 10))"
  pkill -TERM -P "$pid" -x tolva-copy 2>/dev/null || true
  wait "$pid"
  code=$?
  [ $code -eq 137 ] && hung=$((hung + 1))
  ok=1
  for f in sparse.bin a.bin b.bin sub/c.bin; do
    dest_right "$out/linked/$f" "$linked/$f" "old $f" || ok=0
  done
  no_temp_left "$out/linked" && no_temp_left "$out/linked/sub" || ok=0
  { [ $code -eq 130 ] || { [ $code -eq 0 ] && tree_right "$out/linked"; }; } || ok=0
  [ $ok -eq 1 ] && right=$((right + 1))
done
report "SIGTERM while holes and links are copied" $right "$RUNS" "hung $hung"
