#!/usr/bin/env bash
# The names and paths a user can have, run through velmora-cli and tolva-copy as a user runs them: Cyrillic
# folder and file names as arguments and on disk (in an English and a Russian locale), a tree deeper than
# 260 characters for every command, the Windows device names CON and AUX as file names, folders and files
# that differ only in letter case, a trailing separator on a folder argument and a rename that changes
# only letter case. The same table runs on Linux (ctest) and on the Windows build under Wine
# (scripts/build-windows.sh); each row prints its result, and a row that fails fails the run.
#
#   names_table.sh BIN_DIR FIXTURE_DIR [RUNNER...]
#
# BIN_DIR holds velmora-cli and tolva-copy (velmora-cli.exe and tolva-copy.exe for Windows, run through
# RUNNER, such as wine); FIXTURE_DIR holds mer.map and mer.jpg. RU_LOCALE names the Russian locale
# (default ru_RU.UTF-8; Wine takes its ANSI code page, 1251, from it).
set -u

bin=$(cd "$1" && pwd)
fixtures=$(cd "$2" && pwd)
shift 2
runner=("$@")
ext=
windows=0
if [ -f "$bin/velmora-cli.exe" ]; then
  ext=.exe
  windows=1
fi
slash=/ # the separator the programs write
[ $windows -eq 1 ] && slash='\'
ru_locale=${RU_LOCALE:-ru_RU.UTF-8}
en_locale=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
rows=0

# Six folders of 48 characters: with the work folder's path every file below is over 260 characters.
long=$(printf 'a%.0s' $(seq 48))
long=$long/$long/$long/$long/$long/$long

# mk FILE NAME IMAGELINE [IMAGE]: a copy of mer.map with that map name and image line, the image beside it.
mk() {
  mkdir -p "$(dirname "$1")"
  { sed -n 1p "$fixtures/mer.map"; printf '%s\n' "$2" "$3"; sed -n '4,$p' "$fixtures/mer.map"; } >"$1"
  if [ -n "${4:-}" ]; then cp "$fixtures/mer.jpg" "$(dirname "$1")/$4"; fi
}

# A full path as the programs take it: through Wine's drive Z: for the Windows build.
native() {
  if [ $windows -eq 1 ]; then printf 'Z:%s' "${1//\//\\}"; else printf '%s' "$1"; fi
}

# run LOCALE PROGRAM ARGS...: runs velmora-cli (V) or tolva-copy (T) in the case's folder; sets code, out, err.
run() {
  local locale=$1 program=$2
  shift 2
  local exe=$bin/velmora-cli$ext
  [ "$program" = T ] && exe=$bin/tolva-copy$ext
  (cd "$case_dir" && LC_ALL=$locale LANG=$locale "${runner[@]}" "$exe" "$@" >"$work/out" 2>"$work/err" </dev/null)
  code=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# start NAME LOCALE: a new empty folder for the case.
start() {
  case_name=$1
  case_locale=$2
  case_dir=$work/$case_name-$case_locale
  mkdir -p "$case_dir"
  problems=()
}
expect() { # expect WHAT CONDITION...: the condition (a command run in the case's folder) must hold
  local what=$1
  shift
  (cd "$case_dir" && "$@") >/dev/null 2>&1 || problems+=("$what")
}
expect_code() {
  [ "$code" -eq "$1" ] || problems+=("exit $code, not $1: $(printf '%s' "$err" | head -c 300)")
}
expect_out() { # expect_out TEXT: standard output or standard error holds TEXT
  case "$out$err" in *"$1"*) ;; *) problems+=("no \"$1\" in the output") ;; esac
}
# Only the names expected stand in the case's folder: no stray folder of a misread name.
expect_only() {
  local names
  names=$(cd "$case_dir" && ls -A | sort | tr '\n' ' ')
  [ "$names" = "$* " ] || problems+=("the folder holds: $names")
}
finish() {
  rows=$((rows + 1))
  if [ ${#problems[@]} -eq 0 ]; then
    printf 'PASS  %-22s %-6s\n' "$case_name" "$case_locale"
  else
    failed=$((failed + 1))
    printf 'FAIL  %-22s %-6s %s\n' "$case_name" "$case_locale" "$(printf '%s; ' "${problems[@]}")"
  fi
}
# The image line (third line) of a map file, without its line end.
image_line() { sed -n 3p "$case_dir/$1" | tr -d '\r'; }
# Whether the image line of a map file joins its names with single separators (a share's "\\" aside).
single_separators() { test -f "$case_dir/$1" && ! image_line "$1" | grep -qE '(//|.\\\\)'; }

for loc in en ru; do
  locale=$en_locale
  [ $loc = ru ] && locale=$ru_locale

  start cyrillic-list $loc
  mk "$case_dir/c/Папка/м.map" м м.jpg м.jpg
  run "$locale" V list c/Папка
  expect_code 0
  expect_out "м.map"
  finish

  start cyrillic-check $loc
  mk "$case_dir/c/Папка/м.map" м м.jpg м.jpg
  run "$locale" V check size c/Папка
  expect_code 0
  expect_out "Map images take"
  finish

  start cyrillic-functional $loc
  mk "$case_dir/c/Папка/м.map" м м.jpg м.jpg
  run "$locale" V copy functional --to Копии c/Папка
  expect_code 0
  expect "the copy" test -f Копии/м.map
  expect_only c Копии
  finish

  start cyrillic-plain $loc
  mk "$case_dir/f4/Папка/м.map" м м.jpg м.jpg
  mk "$case_dir/f4/Б/б.map" б б.jpg б.jpg
  run "$locale" V copy plain --recursive --to out4 f4
  expect_code 0
  expect "the copy in Папка" test -f out4/Папка/м.map
  expect "the copy in Б" test -f out4/Б/б.map
  expect_only f4 out4
  finish

  start cyrillic-images $loc
  mk "$case_dir/c/Папка/м.map" м "$(native "$case_dir/c/Снимки/м.jpg")"
  mkdir -p "$case_dir/c/Снимки" && cp "$fixtures/mer.jpg" "$case_dir/c/Снимки/м.jpg"
  run "$locale" V copy images --outside-images c/Папка
  expect_code 0
  expect "the image beside its map" test -f c/Папка/м.jpg
  expect "the image line" test "$(image_line c/Папка/м.map)" = м.jpg
  expect_only c
  finish

  start cyrillic-rename $loc
  mk "$case_dir/c/Папка/a.map" Карта a.jpg a.jpg
  run "$locale" V rename --by-map-name c/Папка
  expect_code 0
  expect "the renamed map" test -f c/Папка/Карта.map
  expect "the renamed image" test -f c/Папка/Карта.jpg
  finish

  # A map whose texts are in code page 1251, as the map viewer writes them on a Russian Windows: the
  # renamed image's path goes into its image line in 1251 too, folder included, or is refused where the
  # code page (1252 in the English locale) cannot write it. Linux names are bytes: nothing is converted.
  if [ $windows -eq 1 ]; then
    start cyrillic-cp1251-rename $loc
    mk "$case_dir/c/Папка/a.map" "$(printf 'Карта' | iconv -t CP1251)" a.jpg a.jpg
    run "$locale" V rename --by-map-name c/Папка
    if [ $loc = ru ]; then
      expect_code 0
      expect "the renamed image" test -f c/Папка/Карта.jpg
      expect "the image line in 1251" test "$(image_line c/Папка/Карта.map | iconv -f CP1251)" = \
        "$(native "$case_dir/c/Папка/Карта.jpg")"
    else
      expect_code 1
      expect_out "cannot write"
      expect "the map as it was" test -f c/Папка/a.map
    fi
    finish
  fi

  start tolva-cyrillic-source $loc
  mkdir -p "$case_dir/k/Папка" && echo one >"$case_dir/k/Папка/ф.txt"
  run "$locale" T k/Папка out1
  expect_code 0
  expect "the copy" cmp k/Папка/ф.txt out1/Папка/ф.txt
  finish

  start tolva-cyrillic-dest $loc
  mkdir -p "$case_dir/k/Папка" && echo one >"$case_dir/k/Папка/ф.txt"
  run "$locale" T k Цель
  expect_code 0
  expect "the copy" cmp k/Папка/ф.txt Цель/k/Папка/ф.txt
  expect_only k Цель
  finish
done

locale=$en_locale

start tolva-long-tree en
mkdir -p "$case_dir/s/long/$long"
echo a >"$case_dir/s/a.txt" && echo m >"$case_dir/s/m.txt" && echo deep >"$case_dir/s/long/$long/deep.txt"
run "$locale" T s d
expect_code 0
expect "a.txt" cmp s/a.txt d/s/a.txt
expect "m.txt" cmp s/m.txt d/s/m.txt
expect "the deep file" cmp "s/long/$long/deep.txt" "d/s/long/$long/deep.txt"
finish

# Every command on a map deeper than 260 characters.
deep_cases=(
  "list|0|list --recursive L|deep.map"
  "check|0|check size --recursive L|Map images take"
  "edit|0|edit include-mm --recursive L|saved"
  "copy-functional|0|copy functional --recursive --to Lf L|Maps proceeded: 1"
  "copy-flat|0|copy flat --recursive --to Lflat L|Maps proceeded: 1"
  "copy-plain|0|copy plain --recursive --to Lp L|Maps copied: 1"
  "copy-functional-to|0|copy functional --recursive --to D/$long/out L|Maps proceeded: 1"
  "rename|0|rename --by-map-name --recursive L|Ok."
)
for row in "${deep_cases[@]}"; do
  IFS='|' read -r name want command text <<<"$row"
  start "long-$name" en
  mk "$case_dir/L/$long/deep.map" deeper deep.jpg deep.jpg
  read -r -a words <<<"$command"
  run "$locale" V "${words[@]}"
  expect_code "$want"
  expect_out "$text"
  finish
done

start reserved-names en
mk "$case_dir/r/CON.map" con aux.jpg aux.jpg
run "$locale" V check size r
expect_code 0
expect_out "Map images take"
run "$locale" V copy functional --to rc r
expect_code 0
expect "the copy" test -f rc/CON.map
run "$locale" T r rt
expect_code 0
expect "CON.map copied" cmp r/CON.map rt/r/CON.map
expect "aux.jpg copied" cmp r/aux.jpg rt/r/aux.jpg
finish

start letter-case-folders en
mk "$case_dir/f6b/Topo/a.map" first a.jpg a.jpg
mk "$case_dir/f6b/topo/a.map" second a.jpg a.jpg
run "$locale" V copy functional --recursive --to out6b f6b
expect_code 1
expect_out "Topo${slash}a.map"
expect_out "topo${slash}a.map"
expect "nothing copied" test -z "$(find "$case_dir/out6b" -name '*.map' 2>/dev/null)"
finish

start letter-case-files en
mk "$case_dir/f6/a.map" first a.jpg a.jpg
mk "$case_dir/f6/A.map" second a.jpg
run "$locale" V copy functional --to out6 f6
expect_code 1
expect_out "a.map"
expect_out "A.map"
expect "nothing copied" test -z "$(find "$case_dir/out6" -name '*.map' 2>/dev/null)"
finish

separators=(/)
[ $windows -eq 1 ] && separators+=('\')
for sep in "${separators[@]}"; do
  label=slash
  [ "$sep" = '\' ] && label=backslash
  start "trailing-$label" en
  mk "$case_dir/f8/x.map" y x.jpg x.jpg
  run "$locale" V copy functional --to out8 "f8$sep"
  expect_code 0
  expect "one separator in the copy's image line" single_separators out8/x.map
  run "$locale" V rename --by-map-name "f8$sep"
  expect_code 0
  expect "one separator in the renamed map's image line" single_separators f8/y.map
  finish
done

start letter-case-rename en
mk "$case_dir/b/b.map" B b.jpg b.jpg
run "$locale" V rename --by-map-name b
expect_code 0
expect "the new names" test "$(cd "$case_dir/b" && ls | tr '\n' ' ')" = "B.jpg B.map "
finish

echo "$rows rows, $failed failed"
[ "$failed" -eq 0 ]
