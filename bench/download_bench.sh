#!/usr/bin/env bash
# Times a full download from the logger emulator at the real line speed.
#
# lgr47-emu --pace sends its 65,535 records at 11,520 bytes/s, as the 115200-baud line does, and
# lgr47 download writes them as a history file. Printed: the download's wall time against the
# wire time (786,420 record bytes at 11,520 bytes/s, 68.3 s) plus the 800 ms silence that ends the
# reply plus 3 %, and the time from the end of that silence to the history file on disk (at most
# 100 ms).
#
# Usage: bench/download_bench.sh [BIN_DIR]   (default build/bin; needs lgr47 and lgr47-emu built)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
records=65535
wire_bytes=$((records * 12))
line_rate=11520
silence=0.8

. bench/emu-common.sh
start_emu --model C --records "$records" --capacity "$records" --pace

echo "Downloading $records records from lgr47-emu --pace (about 70 s)..."
t0=$(date +%s.%N)
if ! "$bin/lgr47" --lang 1033 download --port "$work/tty" -o "$work/bench.log" --verbose 2>"$work/lgr47.err"; then
  cat "$work/lgr47.err" >&2
  echo "bench: the download failed" >&2
  exit 1
fi
t1=$(date +%s.%N)
size=$(stat -c %s "$work/bench.log")

# The tool's --verbose lines carry its own clock: "[T s] download request sent",
# "[T s] N records decoded", "[T s] last byte received at X s", "[T s] FILE on disk".
awk -v wire_bytes="$wire_bytes" -v rate="$line_rate" -v silence="$silence" -v t0="$t0" -v t1="$t1" \
    -v size="$size" -v records="$records" '
  function stamp(line) { sub(/^\[/, "", line); sub(/ s\].*/, "", line); return line + 0 }
  /download request sent/ { requested = stamp($0) }
  /last byte received at/ { last = $0; sub(/.*received at /, "", last); sub(/ s.*/, "", last); last += 0 }
  / records decoded$/ { decoded = stamp($0) }
  / on disk$/ { disk = stamp($0) }
  END {
    if (requested == "" || last == "" || disk == "") { print "bench: timing lines missing" > "/dev/stderr"; exit 1 }
    wire = wire_bytes / rate
    budget = wire + silence + 0.03 * wire
    wall = disk - requested
    after = (disk - (last + silence)) * 1000
    printf "history file: %d records, %d bytes\n", records, size
    printf "wire time (%d bytes at %d bytes/s): %.2f s\n", wire_bytes, rate, wire
    printf "download wall time (request sent to file on disk): %.2f s  budget %.2f s  %s\n", wall, budget, (wall <= budget ? "ok" : "OVER")
    printf "ratio to the wire time: %.4f\n", wall / wire
    printf "end of the 800 ms silence to file on disk: %.1f ms  budget 100 ms  %s\n", after, (after <= 100 ? "ok" : "OVER")
    printf "  of which: silence end to records decoded %.1f ms (reply timer, check, decoding), decoded to file on disk %.1f ms (analysis, history file written and synced)\n", (decoded - (last + silence)) * 1000, (disk - decoded) * 1000
    printf "whole command (connect, information, download, disconnect): %.2f s\n", t1 - t0
  }' "$work/lgr47.err"
if [ -n "${BENCH_VERBOSE:-}" ]; then cat "$work/lgr47.err"; fi
