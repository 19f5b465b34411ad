# shellcheck shell=bash
# Helpers of the package tests: failures name what was expected and what was found.
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}
expect_file() {
  [ -f "$1" ] || fail "missing file $1"
}
expect_exec() {
  if [ ! -f "$1" ] || [ ! -x "$1" ]; then fail "missing executable $1"; fi
}
expect_absent() {
  [ ! -e "$1" ] || fail "should not exist: $1"
}
# expect_line TEXT LINE: TEXT holds LINE as a whole line.
expect_line() {
  # grep reads all of its input (no -q): a reader that quits early would make printf fail with
  # SIGPIPE, which pipefail turns into a failure of the whole line.
  printf '%s\n' "$1" | grep -Fx -- "$2" >/dev/null || fail "expected the line \"$2\" in:
$1"
}
# expect_in TEXT PART: TEXT contains PART.
expect_in() {
  case "$1" in
    *"$2"*) ;;
    *) fail "expected \"$2\" in:
$1" ;;
  esac
}
# The one package of the fixture folder.
the_deb() {
  local debs=("$1"/lgr47_*.deb)
  if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then fail "expected one lgr47_*.deb in $1"; fi
  printf '%s\n' "${debs[0]}"
}
