#!/usr/bin/env bash
# Copy benchmark: tolva-copy (default plan and classic plan) against cp -a + sync, rsync -a --whole-file
# + sync and, for large files, dd with direct I/O and the disk's ceiling measured with fio (reads and
# writes at once, 50/50, direct, 64 MiB blocks, queue depth 4) beside a copy as fio does it (one file
# read while a new one is written, the same blocks and depth), on five data sets of random data, all
# measured in this one run. The durable times and their ratios are printed and written as Markdown.
#
#   bench/copy/run.sh                 the full sets (about 20 GB of disk for sources and one copy)
#   SETS="mid small" MID_COUNT=200 bench/copy/run.sh
#
# Settings (environment):
#   TOLVA_COPY   the tolva-copy program (default: build/bin/tolva-copy beside this checkout)
#   BENCH_DIR    work folder on the disk to measure (default /var/tmp/tolva-bench); removed at the end
#                unless KEEP=1
#   SETS         which data sets: large mid kib small mixed (default all five)
#   LARGE_COUNT, LARGE_MIB                   2 files of 2048 MiB
#   MID_COUNT, MID_MIN_MIB, MID_MAX_MIB      1000 files of 1 to 8 MiB
#   KIB_COUNT, KIB_MIN_KIB, KIB_MAX_KIB      2000 files of 16 to 256 KiB
#   SMALL_COUNT, SMALL_MIN_KIB, SMALL_MAX_KIB  20000 files of 4 to 64 KiB
#   MIXED_SCALE  the mixed tree holds one folder of each other set, its counts divided by this (4)
#   RESULTS      the Markdown table (default bench/copy/results.md)
#   ROUNDS       how many times each tool copies each set (3); the best time counts. Each round starts
#                with a different tool, so none is always the first after the set was made or dropped.
#                On 2 cores here three rounds took 11 minutes with the sets already made (KEEP=1), and
#                making them takes about 3 more; ROUNDS=1 is about a third of that.
#   VERIFY=1     adds "verify", tolva-copy --verify: every copy read back past the cache and compared
#                with its source (left out by default to keep the run short)
#
# "tolva" is tolva-copy with its default plan, "classic" with --planner classic. Peak RSS is
# tolva-copy's largest resident size (from /usr/bin/time) over its runs of the set.
# Each run starts with empty destination and, when root, dropped caches. "tool" is the time of the
# copy command, "durable" adds a sync afterwards, so it is the time until the data is on the disk.
# Every copy is compared with its source before its figures count: the list of files, each size and
# each CRC-32 (cksum), against the source's, taken once per set. Reading both trees side by side as
# diff -r does took 17 s for one copy of the large set, longer than the copies it checked.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
TOLVA_COPY=${TOLVA_COPY:-$repo/build/bin/tolva-copy}
BENCH_DIR=${BENCH_DIR:-/var/tmp/tolva-bench}
LARGE_COUNT=${LARGE_COUNT:-2}
LARGE_MIB=${LARGE_MIB:-2048}
MID_COUNT=${MID_COUNT:-1000}
MID_MIN_MIB=${MID_MIN_MIB:-1}
MID_MAX_MIB=${MID_MAX_MIB:-8}
SMALL_COUNT=${SMALL_COUNT:-20000}
SMALL_MIN_KIB=${SMALL_MIN_KIB:-4}
SMALL_MAX_KIB=${SMALL_MAX_KIB:-64}
KIB_COUNT=${KIB_COUNT:-2000}
KIB_MIN_KIB=${KIB_MIN_KIB:-16}
KIB_MAX_KIB=${KIB_MAX_KIB:-256}
MIXED_SCALE=${MIXED_SCALE:-4}
RESULTS=${RESULTS:-$here/results.md}
SETS=${SETS:-"large mid kib small mixed"}
ROUNDS=${ROUNDS:-3}

if [ ! -x "$TOLVA_COPY" ]; then
  echo "tolva-copy not found at $TOLVA_COPY: build it (cmake --build build --target tolva-copy) or set TOLVA_COPY" >&2
  exit 2
fi
# The bench installs the tools it compares with, and only when they are absent.
for tool in rsync fio; do
  command -v $tool >/dev/null && continue
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $tool >/dev/null || { apt-get update -qq && apt-get install -y -qq $tool; }
  else
    echo "$tool is missing; install it or run as root" >&2
    exit 2
  fi
done

root=0
[ "$(id -u)" -eq 0 ] && root=1
[ $root -eq 1 ] || echo "(not root: caches are not dropped between runs, figures favour re-read data)"

mkdir -p "$BENCH_DIR"
cleanup() { [ "${KEEP:-0}" = 1 ] || rm -rf "$BENCH_DIR"; }
trap cleanup EXIT

drop_caches() {
  sync
  if [ $root -eq 1 ]; then echo 3 >/proc/sys/vm/drop_caches; fi
}

now_ns() { date +%s%N; }

# make_set NAME COUNT MIN MAX UNIT(bytes): random files with random sizes in [MIN, MAX] units.
make_set() {
  local name=$1 count=$2 min=$3 max=$4 unit=$5
  local dir="$BENCH_DIR/src/$name"
  [ -d "$dir" ] && return
  mkdir -p "$dir"
  rm -f "$dir.sums"
  python3 - "$dir" "$count" "$min" "$max" "$unit" <<'PY'
import os, random, sys
d, count, lo, hi, unit = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
rnd = random.Random(20261215)
chunk = os.urandom(64 << 20)
for i in range(count):
    size = rnd.randint(lo * unit, hi * unit)
    with open(os.path.join(d, "f%05d.bin" % i), "wb") as f:
        left = size
        while left > 0:
            # Fresh random bytes for each file's start, so no two files are equal.
            n = min(left, len(chunk))
            off = rnd.randrange(0, len(chunk) - n + 1)
            f.write(os.urandom(min(n, 4096)) + chunk[off + min(n, 4096):off + n])
            left -= n
PY
}

set_bytes() { du -sb --apparent-size "$1" | cut -f1; }

# make_mixed: one tree with a folder of each other kind of file, counts divided by MIXED_SCALE.
make_mixed() {
  local dir="$BENCH_DIR/src/mixed"
  [ -d "$dir" ] && return
  rm -f "$dir.sums"
  local s=$MIXED_SCALE
  make_set mixed/large 1 "$LARGE_MIB" "$LARGE_MIB" $((1 << 20))
  make_set mixed/mid $((MID_COUNT / s > 0 ? MID_COUNT / s : 1)) "$MID_MIN_MIB" "$MID_MAX_MIB" $((1 << 20))
  make_set mixed/kib $((KIB_COUNT / s > 0 ? KIB_COUNT / s : 1)) "$KIB_MIN_KIB" "$KIB_MAX_KIB" 1024
  make_set mixed/small $((SMALL_COUNT / s > 0 ? SMALL_COUNT / s : 1)) "$SMALL_MIN_KIB" "$SMALL_MAX_KIB" 1024
}

# tree_sums DIR: a line per file of the tree, in name order: CRC-32, size and path below DIR.
tree_sums() {
  (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r cksum)
}

# source_sums SET: the file holding the set's tree_sums, made the first time it is asked for.
source_sums() {
  local sums="$BENCH_DIR/src/$1.sums"
  [ -s "$sums" ] || tree_sums "$BENCH_DIR/src/$1" >"$sums"
  echo "$sums"
}

# measure SET TOOL: copies the set into an empty destination, prints one line, records the times.
declare -A tool_s durable_s peak_kib
measure() {
  local set=$1 tool=$2 src="$BENCH_DIR/src/$1" dst="$BENCH_DIR/dst"
  rm -rf "$dst"
  mkdir -p "$dst"
  drop_caches
  local t0 t1 t2
  t0=$(now_ns)
  case $tool in
    tolva | classic)
      local planner=auto
      [ "$tool" = classic ] && planner=classic
      /usr/bin/time -f %M -o "$BENCH_DIR/rss" "$TOLVA_COPY" --planner $planner "$src" "$dst" >/dev/null
      local rss
      rss=$(tail -1 "$BENCH_DIR/rss")
      [ "$tool" = classic ] || [ "${peak_kib[$set]:-0}" -ge "$rss" ] || peak_kib[$set]=$rss
      ;;
    verify) "$TOLVA_COPY" --verify "$src" "$dst" >/dev/null ;;
    cp) cp -a "$src" "$dst/" ;;
    rsync) rsync -a --whole-file "$src" "$dst/" ;;
    dd)
      mkdir -p "$dst/$set"
      for f in "$src"/*; do
        dd if="$f" of="$dst/$set/$(basename "$f")" iflag=direct oflag=direct bs=64M status=none
      done
      ;;
  esac
  t1=$(now_ns)
  sync
  t2=$(now_ns)
  if ! tree_sums "$dst/$set" | cmp -s - "$(source_sums "$set")"; then
    echo "  $tool: COPY DIFFERS FROM SOURCE - figures not counted" >&2
    return
  fi
  keep_best "$set.$tool" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')" \
    "$(awk -v a="$t0" -v b="$t2" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')"
}

# keep_best KEY TOOL_S DURABLE_S: records a round's times when its durable time is the best so far.
declare -A rounds_s
keep_best() {
  local key=$1 tool=$2 durable=$3
  rounds_s[$key]="${rounds_s[$key]:-}${rounds_s[$key]:+ }$durable"
  if [ -z "${durable_s[$key]:-}" ] || awk -v n="$durable" -v o="${durable_s[$key]}" 'BEGIN { exit !(n < o) }'; then
    tool_s[$key]=$tool
    durable_s[$key]=$durable
  fi
}

# fio_ceiling SET: the time the disk needs to read and write the set's bytes at once, from fio's read
# rate while reads and writes run together 50/50 past the cache (64 MiB blocks, queue depth 4).
fio_ceiling() {
  local set=$1 bytes=$2 file="$BENCH_DIR/fio.dat"
  drop_caches
  local bw
  bw=$(fio --name=ceiling --filename="$file" --size=2g --rw=rw --rwmixread=50 --bs=64m --direct=1 \
    --ioengine=libaio --iodepth=4 --runtime=8 --time_based --output-format=terse --terse-version=3 2>/dev/null |
    awk -F';' '{ print $7 }') # read bandwidth in KiB/s
  rm -f "$file"
  [ -n "$bw" ] && [ "$bw" -gt 0 ] || return 0
  local secs
  secs=$(awk -v b="$bytes" -v k="$bw" 'BEGIN { printf "%.3f", b / (k * 1024) }')
  keep_best "$set.fio" "$secs" "$secs"
}

# fio_copy SET BYTES: the same disk as a copy meets it: fio reads the set's first file while it writes
# a new file of that size (both past the cache, 64 MiB blocks, queue depth 4). Unlike the 50/50
# ceiling, which rewrites blocks its file already holds, the writes here go to blocks the file system
# must allocate, as every copy's do; on a virtual disk whose freed blocks were discarded that is
# slower. The time of both jobs together, scaled to the set's bytes.
fio_copy() {
  local set=$1 bytes=$2 file="$BENCH_DIR/fio-new.dat" first
  first=$(find "$BENCH_DIR/src/$set" -type f | sort | head -1)
  local size
  size=$(stat -c %s "$first")
  rm -f "$file"
  drop_caches
  local t0 t1
  t0=$(now_ns)
  fio --name=read --filename="$first" --rw=read --size="$size" --bs=64m --direct=1 --ioengine=libaio \
    --iodepth=4 --name=write --filename="$file" --rw=write --size="$size" --bs=64m --direct=1 \
    --ioengine=libaio --iodepth=4 --fallocate=none >/dev/null 2>&1 || { rm -f "$file"; return 0; }
  sync
  t1=$(now_ns)
  rm -f "$file"
  local secs
  secs=$(awk -v a="$t0" -v b="$t1" -v n="$bytes" -v s="$size" 'BEGIN { printf "%.3f", (b - a) / 1e9 * n / s }')
  keep_best "$set.fiocopy" "$secs" "$secs"
}

report() {
  local set=$1 bytes=$2
  shift 2
  printf "\n%s: %s files, %.1f MiB\n" "$set" "$(find "$BENCH_DIR/src/$set" -type f | wc -l)" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')"
  printf "  %-8s %10s %10s %14s %16s\n" tool "tool s" "durable s" "MiB/s durable" "tolva speed x"
  {
    printf "\n### %s: %s files, %.1f MiB\n\n" "$set" "$(find "$BENCH_DIR/src/$set" -type f | wc -l)" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')"
    printf "| tool | durable s (best) | MiB/s | tolva default / tool | every round, s |\n|---|---:|---:|---:|---|\n"
  } >>"$RESULTS"
  local t
  for t in "$@"; do
    local d=${durable_s[$set.$t]:-}
    [ -n "$d" ] || { printf "  %-8s %s\n" "$t" "no result"; continue; }
    local ratio=""
    if [ -n "${durable_s[$set.tolva]:-}" ]; then
      ratio=$(awk -v o="$d" -v m="${durable_s[$set.tolva]}" 'BEGIN { printf "%.2f", o / m }')
    fi
    printf "  %-8s %10s %10s %14.1f %16s   rounds: %s\n" "$t" "${tool_s[$set.$t]}" "$d" \
      "$(awk -v b="$bytes" -v s="$d" 'BEGIN { print b / 1048576 / s }')" "$ratio" "${rounds_s[$set.$t]}"
    local share=""
    [ -n "${durable_s[$set.tolva]:-}" ] && share=$(awk -v o="$d" -v m="${durable_s[$set.tolva]}" 'BEGIN { printf "%.2f", m / o }')
    printf "| %s | %s | %.1f | %s | %s |\n" "$(tool_label "$t")" "$d" "$(awk -v b="$bytes" -v s="$d" 'BEGIN { print b / 1048576 / s }')" "$share" "${rounds_s[$set.$t]}" >>"$RESULTS"
  done
  if [ -n "${peak_kib[$set]:-}" ]; then
    printf "  peak RSS of tolva-copy (default plan): %s MiB\n" "$(awk -v k="${peak_kib[$set]}" 'BEGIN { printf "%.1f", k / 1024 }')"
    printf "\nPeak RSS of tolva-copy (default plan): %s MiB.\n" "$(awk -v k="${peak_kib[$set]}" 'BEGIN { printf "%.1f", k / 1024 }')" >>"$RESULTS"
  fi
}

tool_label() {
  case $1 in
    tolva) echo "tolva-copy (default plan)" ;;
    classic) echo "tolva-copy --planner classic" ;;
    cp) echo "cp -a + sync" ;;
    rsync) echo "rsync -a --whole-file + sync" ;;
    dd) echo "dd direct, bs=64M" ;;
    fio) echo "fio 50/50 ceiling" ;;
    fiocopy) echo "fio read + new-file write" ;;
    verify) echo "tolva-copy --verify" ;;
    *) echo "$1" ;;
  esac
}

echo "tolva-copy: $TOLVA_COPY"
echo "work folder: $BENCH_DIR ($(df -h --output=fstype,avail "$BENCH_DIR" | tail -1 | xargs))"
echo "(\"tolva speed x\": the tool's durable time over tolva-copy's; above 1 means tolva-copy is faster)"
{
  echo "## Copy benchmark ($(date -u '+%Y-%m-%d %H:%M UTC'))"
  echo
  echo "Durable times (until the data is on the disk: each tool, then sync), best of $ROUNDS rounds, each round"
  echo "starting with another tool, caches dropped before each copy,"
  echo "every copy compared with its source. \"tolva default / tool\" below 1 means tolva-copy is faster."
  echo "Machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg) at the start; $(df -h --output=fstype "$BENCH_DIR" | tail -1 | xargs) on $(df --output=source "$BENCH_DIR" | tail -1)."
} >"$RESULTS"

# rename_cost SET (with RENAME_COST=1): what putting each file in place costs. tolva-copy writes every file under a
# temporary name and renames it over its destination once complete (flushing the folder entry too
# only in tasks that flush, which the planned block tasks do not; the small-files task flushes its
# file systems once at its end); here each file of the last copy gets that rename, and the total is
# set against tolva-copy's durable time. The same with a folder flush after each rename is printed
# too, as the cost a flushing task pays.
rename_cost() {
  local set=$1 dir="$BENCH_DIR/dst/$1"
  [ -d "$dir" ] && [ -n "${durable_s[$set.tolva]:-}" ] || return 0
  local secs
  secs=$(python3 - "$dir" <<'PY'
import os, sys, time
d = sys.argv[1]
names = sorted(os.listdir(d))
fd = os.open(d, os.O_RDONLY | os.O_DIRECTORY)
t0 = time.perf_counter()
for i, n in enumerate(names):
    os.rename(os.path.join(d, n), os.path.join(d, ".velmora-%06d.tmp" % i))
t1 = time.perf_counter()
for i, n in enumerate(names):
    os.rename(os.path.join(d, ".velmora-%06d.tmp" % i), os.path.join(d, n))
    os.fsync(fd)
print("%.3f %.3f" % (t1 - t0, time.perf_counter() - t1))
PY
)
  local plain=${secs% *} flushed=${secs#* }
  printf "  rename into place: %s s for every file, %s%% of tolva-copy's durable time (with a folder flush each: %s s, %s%%)\n" \
    "$plain" "$(awk -v r="$plain" -v t="${durable_s[$set.tolva]}" 'BEGIN { printf "%.1f", 100 * r / t }')" \
    "$flushed" "$(awk -v r="$flushed" -v t="${durable_s[$set.tolva]}" 'BEGIN { printf "%.1f", 100 * r / t }')"
}

for set in $SETS; do
  case $set in
    large) make_set large "$LARGE_COUNT" "$LARGE_MIB" "$LARGE_MIB" $((1 << 20)); tools=(tolva classic cp rsync dd) ;;
    mid) make_set mid "$MID_COUNT" "$MID_MIN_MIB" "$MID_MAX_MIB" $((1 << 20)); tools=(tolva classic cp rsync) ;;
    kib) make_set kib "$KIB_COUNT" "$KIB_MIN_KIB" "$KIB_MAX_KIB" 1024; tools=(tolva classic cp rsync) ;;
    small) make_set small "$SMALL_COUNT" "$SMALL_MIN_KIB" "$SMALL_MAX_KIB" 1024; tools=(tolva classic cp rsync) ;;
    mixed) make_mixed; tools=(tolva classic cp rsync) ;;
    *) echo "unknown set $set" >&2; exit 2 ;;
  esac
  [ "${VERIFY:-0}" = 1 ] && tools+=(verify)
  n=${#tools[@]}
  bytes=$(set_bytes "$BENCH_DIR/src/$set")
  for ((round = 0; round < ROUNDS; round++)); do
    for ((i = 0; i < n; i++)); do measure "$set" "${tools[(i + round) % n]}"; done
    if [ "$set" = large ]; then
      fio_ceiling "$set" "$bytes"
      fio_copy "$set" "$bytes"
    fi
  done
  [ "$set" = large ] && tools+=(fio fiocopy)
  report "$set" "$bytes" "${tools[@]}"
  [ "${RENAME_COST:-0}" = 1 ] && rename_cost "$set"
  if [ -n "${durable_s[$set.verify]:-}" ] && [ -n "${durable_s[$set.tolva]:-}" ]; then
    printf "  verification (--verify): %s s more, %s%% over tolva-copy's durable time\n" \
      "$(awk -v v="${durable_s[$set.verify]}" -v t="${durable_s[$set.tolva]}" 'BEGIN { printf "%.3f", v - t }')" \
      "$(awk -v v="${durable_s[$set.verify]}" -v t="${durable_s[$set.tolva]}" 'BEGIN { printf "%.1f", 100 * (v - t) / t }')"
  fi
  rm -rf "$BENCH_DIR/dst"
done
