# Shared by the scripts of bench/ (sourced, not run): a work folder that is removed at exit
# together with the emulator started in it.
#
# Sets work (the folder) and emu_pid; start_emu OPTION... starts "$bin/lgr47-emu" with the options
# on a pseudo-terminal linked at $work/tty, quiet, and returns once the link is there.
work=$(mktemp -d "${TMPDIR:-/tmp}/lgr47-bench.XXXXXX")
emu_pid=""
cleanup() {
  if [ -n "$emu_pid" ]; then
    kill "$emu_pid" 2>/dev/null || true
    wait "$emu_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_emu() {
  rm -f "$work/tty"
  "$bin/lgr47-emu" --link "$work/tty" --quiet "$@" >"$work/emu.out" 2>"$work/emu.err" &
  emu_pid=$!
  for _ in $(seq 1 200); do
    [ -L "$work/tty" ] && return 0
    sleep 0.05
  done
  cat "$work/emu.err" >&2
  echo "bench: the emulator did not start" >&2
  exit 1
}
