#!/usr/bin/env bash
# Copy benchmark: tolva-copy (default plan and classic plan) against cp -a + sync, rsync -a
# --whole-file + sync and, for large files, dd with direct I/O, and every set against two baselines
# measured in the same run: "write", the durable write of new files holding the same bytes, and for
# the sets of small files "read", one cold read of the source tree. The medians of ROUNDS interleaved
# rounds, with their spread, are printed and written as Markdown.
#
#   bench/copy/run.sh                 the full sets (about 20 GB of disk for sources and one copy)
#   SETS="large small" LARGE_MIB=256 LARGE_COUNT=1 SMALL_COUNT=2000 bench/copy/run.sh
#   TOLVA_BEFORE=/path/to/older/tolva-copy VERIFY=1 bench/copy/run.sh
#
# Settings (environment):
#   TOLVA_COPY   the tolva-copy program (default: build/bin/tolva-copy beside this checkout)
#   TOLVA_BEFORE an older tolva-copy; adds the tool "before" (its default plan) to every round, and
#                the speed of tolva against it per set, so a change is shown no slower in one run
#   VERIFY=1     adds "verify", tolva-copy --verify (every copy read back past the cache and compared
#                with its source), the time of verify over tolva per set, and the "read" baseline on
#                every set: a verified copy cannot end before the copy plus one cold read of the same
#                bytes, so verify's time is also given over that sum (the verify floor). For large that
#                read is direct (dd iflag=direct bs=8M, one file after another), as the read-back is; a
#                buffered cat of 2 GiB files read at 725 MB/s here, dd at 2 500. For the 1 000 files of
#                mid one dd each took 19 s where cat took 2.7
#   COMPARE      the other copiers run beside tolva (default "classic cp rsync dd"; dd on large only);
#                COMPARE="" leaves tolva, the baselines and before/verify only
#   BENCH_DIR    work folder on the disk to measure (default /var/tmp/tolva-bench); removed at the end
#                unless KEEP=1
#   SETS         which data sets: large mid kib small mixed (default all five)
#   LARGE_COUNT, LARGE_MIB                   2 files of 2048 MiB
#   MID_COUNT, MID_MIN_MIB, MID_MAX_MIB      1000 files of 1 to 8 MiB
#   KIB_COUNT, KIB_MIN_KIB, KIB_MAX_KIB      2000 files of 16 to 256 KiB
#   SMALL_COUNT, SMALL_MIN_KIB, SMALL_MAX_KIB  20000 files of 4 to 64 KiB
#   MIXED_SCALE  the mixed tree holds one folder of each other set, its counts divided by this (4)
#   RESULTS      the Markdown tables (default bench/copy/results.md, overwritten)
#   ROUNDS       how many rounds (5). Every tool and baseline runs once per round; each round starts
#                with another one, so none is always the first after the set was made or dropped.
#                Medians count; min-max and every round's time are shown beside them. The disk here
#                swings by a quarter and more between minutes, so a best-of figure flatters whichever
#                tool met the fast minute.
#
# Every timed run starts with an empty destination and, when root, dropped caches. "tool" is the time
# of the command, "durable" adds a sync afterwards, so it is the time until the data is on the disk;
# all ratios use durable medians. MB is 10^6 bytes. Peak RSS is tolva-copy's largest resident size
# (from /usr/bin/time) over its runs of the set.
# Every copy is compared with its source before its figures count: the list of files, each size and
# each CRC-32 (cksum), against the source's, taken once per set. Reading both trees side by side as
# diff -r does took 17 s for one copy of the large set, longer than the copies it checked.
#
# The "write" baseline is fio writing new files into an empty folder: file space reserved first
# (fallocate=native), files written one after another from start to end (file_service_type=
# sequential), timed until a sync after fio ends. One fio job per folder of the set, the jobs one after
# another (stonewall), each with the folder's file count and its size range (nrfiles, filesize=MIN-MAX):
# fio draws each file's size uniformly from the range, as the sets were made, with fio's fixed seed,
# so every round writes the same files; it rounds each size down to its block size, so the write rate
# is taken from the bytes fio reports written, not from the set's size. The kinds of files:
#   large  direct I/O, 8 MiB blocks, 4 in flight, end_fsync=1 (each file flushed at the job's end)
#   mid    direct I/O, 1 MiB blocks, 8 in flight; durable through the closing sync
#   kib, small  buffered writes in blocks of the smallest file size, durable through the closing sync
# Direct I/O in 4 KiB blocks, 8 in flight, took 3.4 s for 2000 files of 4-64 KiB where buffered
# writes took 1.2 s, and end_fsync, which flushes every file on its own, took 9.4 s; for 200 files
# of 1-8 MiB direct I/O took 2.4 s, buffered 2.7 s and end_fsync 3.0 s. The faster way is the
# baseline: a copy that flushes once at its end is measured against the best writer of the same files.
# fio spends half a second to a second before its first write (the tool "fio start"): every round runs a
# trivial fio of the same jobs, each one file of one block, timed the same way, and the median of
# those is subtracted from the write's time.
# The "read" baseline, for kib, small and mixed, reads every file of the source tree once after the
# caches were dropped: find, sorted by name (the order the files were written, so near their order on
# the disk), into xargs cat >/dev/null. cat is what one would compare with by hand; xargs starts it a
# few times for the whole tree, a few milliseconds, so nothing is subtracted. On 2000 files of 4-64 KiB
# here, with other builds running, eight cats at once (xargs -P 8) took 1.9 s against 2.2-2.6 s, and a
# reader asking for 256 files ahead (posix_fadvise WILLNEED) 1.9-2.1 s: within this disk's swing, so
# the plain single read stays the baseline.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
TOLVA_COPY=${TOLVA_COPY:-$repo/build/bin/tolva-copy}
TOLVA_BEFORE=${TOLVA_BEFORE:-}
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
COMPARE=${COMPARE-"classic cp rsync dd"}
ROUNDS=${ROUNDS:-5}

for program in "$TOLVA_COPY" ${TOLVA_BEFORE:+"$TOLVA_BEFORE"}; do
  if [ ! -x "$program" ]; then
    echo "tolva-copy not found at $program: build it (cmake --build build --target tolva-copy) or set TOLVA_COPY / TOLVA_BEFORE" >&2
    exit 2
  fi
done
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

# calc EXPR VAR=VALUE...: awk arithmetic, printed as awk prints it (use printf inside for formats).
calc() {
  local expr=$1
  shift
  local args=() kv
  for kv in "$@"; do args+=(-v "$kv"); done
  awk "${args[@]}" "BEGIN { $expr }"
}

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

scaled() { echo $(($1 / MIXED_SCALE > 0 ? $1 / MIXED_SCALE : 1)); }

# make_mixed: one tree with a folder of each other kind of file, counts divided by MIXED_SCALE.
make_mixed() {
  local dir="$BENCH_DIR/src/mixed"
  [ -d "$dir" ] && return
  rm -f "$dir.sums"
  make_set mixed/large 1 "$LARGE_MIB" "$LARGE_MIB" $((1 << 20))
  make_set mixed/mid "$(scaled "$MID_COUNT")" "$MID_MIN_MIB" "$MID_MAX_MIB" $((1 << 20))
  make_set mixed/kib "$(scaled "$KIB_COUNT")" "$KIB_MIN_KIB" "$KIB_MAX_KIB" 1024
  make_set mixed/small "$(scaled "$SMALL_COUNT")" "$SMALL_MIN_KIB" "$SMALL_MAX_KIB" 1024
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

# fio_kind KIND COUNT: fio options for a folder of COUNT files of one set's kind (see the header).
fio_kind() {
  local kind=$1 count=$2
  case $kind in
    large) echo "--nrfiles=$count --filesize=${LARGE_MIB}m --bs=8m --iodepth=4 --direct=1 --end_fsync=1" ;;
    mid) echo "--nrfiles=$count --filesize=${MID_MIN_MIB}m-${MID_MAX_MIB}m --bs=1m --iodepth=8 --direct=1" ;;
    kib) echo "--nrfiles=$count --filesize=${KIB_MIN_KIB}k-${KIB_MAX_KIB}k --bs=${KIB_MIN_KIB}k --iodepth=8 --direct=0" ;;
    small) echo "--nrfiles=$count --filesize=${SMALL_MIN_KIB}k-${SMALL_MAX_KIB}k --bs=${SMALL_MIN_KIB}k --iodepth=8 --direct=0" ;;
  esac
}

# fio_jobs SET DIR TRIVIAL: the fio command line writing the set's files into DIR, one job per folder;
# with TRIVIAL=1 the same jobs write one file of one block each (fio's start-up).
fio_jobs() {
  local set=$1 dir=$2 trivial=$3
  local parts=() part
  case $set in
    large) parts=("large:$LARGE_COUNT") ;;
    mid) parts=("mid:$MID_COUNT") ;;
    kib) parts=("kib:$KIB_COUNT") ;;
    small) parts=("small:$SMALL_COUNT") ;;
    mixed) parts=("large:1" "mid:$(scaled "$MID_COUNT")" "kib:$(scaled "$KIB_COUNT")" "small:$(scaled "$SMALL_COUNT")") ;;
  esac
  local cmd=(fio --output-format=json --rw=write --ioengine=libaio --fallocate=native --file_service_type=sequential --openfiles=64)
  local first=1
  for part in "${parts[@]}"; do
    local kind=${part%%:*} count=${part#*:} sub="$dir/${part%%:*}"
    [ "$set" = mixed ] || sub=$dir
    mkdir -p "$sub"
    # shellcheck disable=SC2207 # fio_kind's words are options without blanks
    local opts=($(fio_kind "$kind" "$count"))
    if [ "$trivial" = 1 ]; then
      local bs
      bs=$(printf '%s\n' "${opts[@]}" | sed -n 's/^--bs=//p')
      opts=("${opts[@]/#--nrfiles=*/--nrfiles=1}")
      opts=("${opts[@]/#--filesize=*/--filesize=$bs}")
    fi
    cmd+=(--name="$kind" --directory="$sub" "${opts[@]}")
    [ $first = 1 ] || cmd+=(--stonewall)
    first=0
  done
  printf '%s\n' "${cmd[@]}"
}

# fio_written JSON: the bytes fio's jobs wrote, from its JSON report.
fio_written() {
  python3 -c 'import json, sys; print(sum(j["write"]["io_bytes"] for j in json.load(open(sys.argv[1]))["jobs"]))' "$1"
}

# run_tool SET TOOL SRC DST [FIO COMMAND...]: the timed command of one run; fails when the tool does,
# so a tool failing in one round (a program being rebuilt meanwhile, say) costs that round only.
run_tool() {
  local set=$1 tool=$2 src=$3 dst=$4
  shift 4
  case $tool in
    tolva | classic | before)
      local planner=auto program=$TOLVA_COPY
      [ "$tool" = classic ] && planner=classic
      [ "$tool" = before ] && program=$TOLVA_BEFORE
      /usr/bin/time -f %M -o "$BENCH_DIR/rss" "$program" --planner $planner "$src" "$dst" >/dev/null || return 1
      local rss
      rss=$(tail -1 "$BENCH_DIR/rss")
      [ "$tool" != tolva ] || [ "${peak_kib[$set]:-0}" -ge "$rss" ] || peak_kib[$set]=$rss
      ;;
    verify) "$TOLVA_COPY" --planner auto --verify "$src" "$dst" >/dev/null ;;
    cp) cp -a "$src" "$dst/" ;;
    rsync) rsync -a --whole-file "$src" "$dst/" ;;
    dd)
      mkdir -p "$dst/$set" || return 1
      local f
      for f in "$src"/*; do
        dd if="$f" of="$dst/$set/$(basename "$f")" iflag=direct oflag=direct bs=64M status=none || return 1
      done
      ;;
    write | start)
      if ! "$@" >"$BENCH_DIR/fio.json" 2>"$BENCH_DIR/fio.err"; then
        echo "  $tool: fio: $(head -3 "$BENCH_DIR/fio.err")" >&2
        return 1
      fi
      ;;
    read)
      case $set in
        large)
          # Read past the cache in large blocks, as --verify reads a large copy back.
          (cd "$src" && find . -type f -print0 | LC_ALL=C sort -z |
            xargs -0 -r -I{} dd if={} of=/dev/null iflag=direct bs=8M status=none)
          ;;
        *) (cd "$src" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r cat >/dev/null) ;;
      esac
      ;;
  esac
}

# measure SET TOOL: one timed run of the tool on the set from dropped caches; records its times.
declare -A tool_s rounds_s peak_kib written
measure() {
  local set=$1 tool=$2 src="$BENCH_DIR/src/$1" dst="$BENCH_DIR/dst"
  rm -rf "$dst"
  mkdir -p "$dst"
  local fio_cmd=()
  case $tool in
    write) mapfile -t fio_cmd < <(fio_jobs "$set" "$dst/$set" 0) ;;
    start) mapfile -t fio_cmd < <(fio_jobs "$set" "$dst/$set" 1) ;;
  esac
  drop_caches
  local t0 t1 t2
  t0=$(now_ns)
  if ! run_tool "$set" "$tool" "$src" "$dst" "${fio_cmd[@]}"; then
    echo "  $tool: failed - figures not counted" >&2
    return
  fi
  t1=$(now_ns)
  sync
  t2=$(now_ns)
  case $tool in
    write) written[$set]=$(fio_written "$BENCH_DIR/fio.json") ;;
    start | read) ;;
    *)
      if ! tree_sums "$dst/$set" | cmp -s - "$(source_sums "$set")"; then
        echo "  $tool: COPY DIFFERS FROM SOURCE - figures not counted" >&2
        return
      fi
      ;;
  esac
  local key="$set.$tool"
  rounds_s[$key]="${rounds_s[$key]:-}${rounds_s[$key]:+ }$(calc 'printf "%.3f", (c - a) / 1e9' a="$t0" c="$t2")"
  tool_s[$key]="${tool_s[$key]:-}${tool_s[$key]:+ }$(calc 'printf "%.3f", (b - a) / 1e9' a="$t0" b="$t1")"
}

# stats "T1 T2 ...": median, min and max of the times.
stats() {
  tr ' ' '\n' <<<"$1" | awk NF | sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) exit
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f %.3f\n", m, v[1], v[NR] }'
}
median() { local s; s=$(stats "${rounds_s[$1]:-}"); echo "${s%% *}"; }

tool_label() {
  case $1 in
    tolva) echo "tolva-copy (default plan)" ;;
    before) echo "before: older tolva-copy (default plan)" ;;
    classic) echo "tolva-copy --planner classic" ;;
    verify) echo "tolva-copy --verify" ;;
    cp) echo "cp -a + sync" ;;
    rsync) echo "rsync -a --whole-file + sync" ;;
    dd) echo "dd direct, bs=64M" ;;
    write) echo "write: fio, new files (start-up subtracted)" ;;
    start) echo "fio start: trivial fio job" ;;
    read) echo "read: cold read of the source tree (direct for large)" ;;
    *) echo "$1" ;;
  esac
}

# ratio NUM DEN: NUM / DEN to two places, empty when either is missing.
ratio() { if [ -n "$1" ] && [ -n "$2" ]; then calc 'printf "%.2f", n / d' n="$1" d="$2"; fi; }

declare -A summary
report() {
  local set=$1 bytes=$2
  shift 2
  local files mb
  files=$(find "$BENCH_DIR/src/$set" -type f | wc -l)
  mb=$(calc 'printf "%.1f", b / 1e6' b="$bytes")
  local start tolva
  start=$(median "$set.start")
  tolva=$(median "$set.tolva")
  printf "\n%s: %s files, %s MB\n" "$set" "$files" "$mb"
  printf "  %-8s %9s %17s %9s %9s\n" tool "median s" "min-max s" "MB/s" "tolva x"
  {
    printf "\n### %s: %s files, %s MB\n\n" "$set" "$files" "$mb"
    printf "| tool | durable s, median | min-max | MB/s | tolva speed / tool's | every round, s |\n|---|---:|---:|---:|---:|---|\n"
  } >>"$RESULTS"
  local t
  for t in "$@"; do
    local s
    s=$(stats "${rounds_s[$set.$t]:-}")
    [ -n "$s" ] || { printf "  %-8s %s\n" "$t" "no result"; continue; }
    local med lo hi rounds=${rounds_s[$set.$t]} n=$bytes
    read -r med lo hi <<<"$s"
    if [ "$t" = write ] && [ -n "$start" ]; then
      # fio's start-up, the median of this set's trivial runs, is not writing.
      med=$(calc 'printf "%.3f", m - s' m="$med" s="$start")
      lo=$(calc 'printf "%.3f", m - s' m="$lo" s="$start")
      hi=$(calc 'printf "%.3f", m - s' m="$hi" s="$start")
      n=${written[$set]}
      rounds="$rounds (raw)"
    fi
    local rate="" speedup=""
    [ "$t" = start ] || rate=$(calc 'printf "%.1f", b / 1e6 / s' b="$n" s="$med")
    # tolva's rate over the tool's; for the write the bytes differ a little, so rates are compared.
    [ -z "$rate" ] || [ -z "$tolva" ] || speedup=$(calc 'printf "%.2f", b / t / r / 1e6' b="$bytes" t="$tolva" r="$rate")
    printf "  %-8s %9s %17s %9s %9s   rounds: %s\n" "$t" "$med" "$lo-$hi" "$rate" "$speedup" "$rounds"
    printf "| %s | %s | %s-%s | %s | %s | %s |\n" "$(tool_label "$t")" "$med" "$lo" "$hi" "$rate" "$speedup" "$rounds" >>"$RESULTS"
    [ "$t" = start ] || summary[$set.$t]=$rate
  done
  local notes=()
  [ -z "${summary[$set.write]:-}" ] || notes+=("the write: fio wrote ${written[$set]} bytes; its start-up, $start s, is subtracted")
  [ -z "${peak_kib[$set]:-}" ] || notes+=("peak RSS of tolva-copy (default plan): $(calc 'printf "%.1f", k / 1024' k="${peak_kib[$set]}") MiB")
  local note
  for note in "${notes[@]}"; do
    printf "  %s\n" "$note"
    printf "\n%s.\n" "${note^}" >>"$RESULTS"
  done
}

# summarize: one line per set with the ratios that judge tolva: its rate over the write's and the
# cold read's, over the older build's, and --verify's time over tolva's.
summarize() {
  local head="set | tolva MB/s | write MB/s | tolva / write | read MB/s | tolva / read | tolva / before (speed) | verify / tolva (time) | verify / (tolva + read) (time)"
  printf "\nSummary (medians of %s rounds)\n  %s\n" "$ROUNDS" "$head"
  {
    printf "\n### Summary\n\nMedians of %s rounds; the speeds are MB/s of durable copies.\n\n| %s |\n" "$ROUNDS" "$head"
    printf "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n"
  } >>"$RESULTS"
  local set
  for set in $SETS; do
    local tolva=${summary[$set.tolva]:-} line
    line="$set | $tolva | ${summary[$set.write]:-} | $(ratio "$tolva" "${summary[$set.write]:-}")"
    line+=" | ${summary[$set.read]:-} | $(ratio "$tolva" "${summary[$set.read]:-}")"
    line+=" | $(ratio "$tolva" "${summary[$set.before]:-}") | $(ratio "${summary[$set.tolva]:-}" "${summary[$set.verify]:-}")"
    local floor=""
    [ -z "${summary[$set.verify]:-}" ] || [ -z "${summary[$set.read]:-}" ] ||
      floor=$(calc 'printf "%.2f", (1 / v) / (1 / t + 1 / r)' v="${summary[$set.verify]}" t="$tolva" r="${summary[$set.read]}")
    line+=" | $floor"
    printf "  %s\n" "$line"
    printf "| %s |\n" "$line" >>"$RESULTS"
  done
}

# rename_cost SET (with RENAME_COST=1): what putting each file in place costs. tolva-copy writes every file under a
# temporary name and renames it over its destination once complete (flushing the folder entry too
# only in tasks that flush, which the planned block tasks do not; the small-files task flushes its
# file systems once at its end); here each file of the last copy gets that rename, and the total is
# set against tolva-copy's durable time. The same with a folder flush after each rename is printed
# too, as the cost a flushing task pays.
rename_cost() {
  local set=$1 dir="$BENCH_DIR/dst/$1" tolva
  tolva=$(median "$set.tolva")
  [ -d "$dir" ] && [ -n "$tolva" ] || return 0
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
    "$plain" "$(calc 'printf "%.1f", 100 * r / t' r="$plain" t="$tolva")" \
    "$flushed" "$(calc 'printf "%.1f", 100 * r / t' r="$flushed" t="$tolva")"
}

echo "tolva-copy: $TOLVA_COPY${TOLVA_BEFORE:+, before: $TOLVA_BEFORE}"
echo "work folder: $BENCH_DIR ($(df -h --output=fstype,avail "$BENCH_DIR" | tail -1 | xargs))"
echo "(\"tolva x\": tolva-copy's rate over the tool's; above 1 means tolva-copy is faster)"
{
  echo "## Copy benchmark ($(date -u '+%Y-%m-%d %H:%M UTC'))"
  echo
  echo "Durable times (until the data is on the disk: each tool, then sync), medians of $ROUNDS rounds with"
  echo "min-max, each round starting with another tool, caches dropped before each run, every copy"
  echo "compared with its source. \"tolva speed / tool's\" above 1 means tolva-copy is faster. MB = 10^6 bytes."
  echo "Machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg) at the start; $(df -h --output=fstype "$BENCH_DIR" | tail -1 | xargs) on $(df --output=source "$BENCH_DIR" | tail -1)."
} >"$RESULTS"

for set in $SETS; do
  case $set in
    large) make_set large "$LARGE_COUNT" "$LARGE_MIB" "$LARGE_MIB" $((1 << 20)) ;;
    mid) make_set mid "$MID_COUNT" "$MID_MIN_MIB" "$MID_MAX_MIB" $((1 << 20)) ;;
    kib) make_set kib "$KIB_COUNT" "$KIB_MIN_KIB" "$KIB_MAX_KIB" 1024 ;;
    small) make_set small "$SMALL_COUNT" "$SMALL_MIN_KIB" "$SMALL_MAX_KIB" 1024 ;;
    mixed) make_mixed ;;
    *) echo "unknown set $set" >&2; exit 2 ;;
  esac
  tools=(tolva)
  for t in $COMPARE; do
    [ "$t" != dd ] || [ "$set" = large ] && tools+=("$t")
  done
  [ -z "$TOLVA_BEFORE" ] || tools+=(before)
  [ "${VERIFY:-0}" != 1 ] || tools+=(verify)
  tools+=(write start)
  case $set in kib | small | mixed) tools+=(read) ;; *) [ "${VERIFY:-0}" != 1 ] || tools+=(read) ;; esac
  n=${#tools[@]}
  bytes=$(set_bytes "$BENCH_DIR/src/$set")
  source_sums "$set" >/dev/null
  for ((round = 0; round < ROUNDS; round++)); do
    for ((i = 0; i < n; i++)); do measure "$set" "${tools[(i + round) % n]}"; done
  done
  report "$set" "$bytes" "${tools[@]}"
  [ "${RENAME_COST:-0}" = 1 ] && rename_cost "$set"
  rm -rf "$BENCH_DIR/dst"
done
summarize
