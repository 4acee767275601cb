# The checks of the shell tests that read outputs back with GDAL's programs: check NAME GOT WANTED counts
# and prints each, and checks_done ends the test with their tally and its status.
passed=0
failed=0
check() { # name, got, wanted
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1))
    echo "ok: $1"
  else
    failed=$((failed + 1))
    echo "FAILED: $1: got '$2', wanted '$3'"
  fi
}
checks_done() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
