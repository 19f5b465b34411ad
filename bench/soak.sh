#!/usr/bin/env bash
# Soak test of lgr47 against lgr47-emu.
#
# Part 1: CYCLES connect-download-disconnect runs of lgr47 against one lgr47-emu that runs all
# along. Every run must end with exit 0 and a history file of the expected size. Reported per run
# (soak-cycles.csv) and summed up: the emulator's resident memory after the run, the emulator's CPU
# time for the run, lgr47's wall and CPU time. The emulator's memory must not grow (its last tenth
# against its second tenth of the runs) and neither process may spin (the emulator's CPU time
# during an idle pause, lgr47's CPU time against its wall time).
#
# Part 2: KILLS downloads during which the emulator is killed (SIGKILL) at a random moment of the
# download; each must end with exit 1 within a few seconds of the kill, leave no file and no
# temporary file behind, and not spin (soak-kills.csv).
#
# Usage: bench/soak.sh [CYCLES [KILLS [BIN_DIR]]]   (default 1000, 100, build/bin)
# A run of part 1 takes about 3.3 s (four replies, each ended by 800 ms of silence).
set -euo pipefail
cd "$(dirname "$0")/.."
cycles=${1:-1000}
kills=${2:-100}
bin=${3:-build/bin}
records=2880
ticks=$(getconf CLK_TCK)

. bench/emu-common.sh
out=${SOAK_OUT:-.}

# Resident memory (kB) and CPU time (clock ticks) of a process.
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Runs lgr47 with the arguments given; sets rc, wall (s) and cpu (s) of the run.
run_tool() {
  local t0 t1 line
  t0=$(date +%s.%N)
  line=$( (
    set +e
    "$bin/lgr47" --lang 1033 "$@" >"$work/tool.out" 2>"$work/tool.err"
    echo "rc=$?"
    times
  ) | tr '\n' ' ')
  t1=$(date +%s.%N)
  rc=$(echo "$line" | sed -E 's/.*rc=([0-9]+).*/\1/')
  # The second line of times: the children's user and system time, "0m0.123s 0m0.045s".
  cpu=$(echo "$line" | awk '{
    n = 0
    for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+m[0-9.]+s$/) { split($i, p, "m"); v[++n] = p[1] * 60 + p[2] }
    print v[3] + v[4] }')
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}')
}

# ---------------------------------------------------------------------------------------------
echo "Part 1: $cycles connect-download-disconnect runs against one lgr47-emu ($records records)"
start_emu --model C --records "$records"
expected_size=$((196 + 48 * records))
echo "run,exit,file_ok,wall_s,lgr47_cpu_s,emu_rss_kb,emu_cpu_ms" >"$out/soak-cycles.csv"
failures=0
for i in $(seq 1 "$cycles"); do
  before=$(cpu_ticks "$emu_pid")
  run_tool download --port "$work/tty" -o "$work/run.log"
  after=$(cpu_ticks "$emu_pid")
  size=$(stat -c %s "$work/run.log" 2>/dev/null || echo 0)
  ok=1
  [ "$rc" -eq 0 ] && [ "$size" -eq "$expected_size" ] || ok=0
  [ $ok -eq 1 ] || { failures=$((failures + 1)); echo "run $i: exit $rc, file $size bytes" >&2; cat "$work/tool.err" >&2; }
  rm -f "$work/run.log"
  echo "$i,$rc,$ok,$wall,$cpu,$(rss_kb "$emu_pid"),$(((after - before) * 1000 / ticks))" >>"$out/soak-cycles.csv"
  if [ $((i % 100)) -eq 0 ]; then echo "  $i runs, $failures failed, emulator $(rss_kb "$emu_pid") kB"; fi
done
idle0=$(cpu_ticks "$emu_pid")
sleep 5
idle_ms=$((($(cpu_ticks "$emu_pid") - idle0) * 1000 / ticks))
leftovers=$(find "$work" -maxdepth 1 -name '.run.log*' | wc -l)
kill "$emu_pid"
wait "$emu_pid" 2>/dev/null || true
emu_pid=""

awk -F, -v cycles="$cycles" -v idle="$idle_ms" -v left="$leftovers" 'NR > 1 {
    n++; ok += $3; wall += $4; cpu += $5; if ($5 > maxcpu) maxcpu = $5; emucpu += $7; if ($7 > maxemu) maxemu = $7
    rss[n] = $6; if ($6 > maxrss) maxrss = $6
  }
  END {
    tenth = int(n / 10); if (tenth < 1) tenth = 1
    for (i = tenth + 1; i <= 2 * tenth && i <= n; ++i) { early += rss[i]; ne++ }
    for (i = n - tenth + 1; i <= n; ++i) { late += rss[i]; nl++ }
    early /= (ne ? ne : 1); late /= (nl ? nl : 1)
    printf "  runs %d, good %d, failed %d, temporary files left %d\n", n, ok, n - ok, left
    printf "  lgr47 per run: wall %.2f s, CPU %.3f s (max %.3f s)\n", wall / n, cpu / n, maxcpu
    printf "  lgr47-emu per run: CPU %.1f ms (max %d ms); CPU while idle for 5 s: %d ms\n", emucpu / n, maxemu, idle
    printf "  lgr47-emu memory: first %d kB, second tenth %.0f kB, last tenth %.0f kB, max %d kB, growth %+.0f kB\n",
      rss[1], early, late, maxrss, late - early
    bad = (ok != n) || left > 0 || late - early > 256 || idle > 100 || cpu / n > 0.5 * wall / n
    print (bad ? "  PART 1 FAILED" : "  part 1 ok")
    exit bad
  }' "$out/soak-cycles.csv" || failures=$((failures + 1))

# ---------------------------------------------------------------------------------------------
echo "Part 2: $kills downloads with the emulator killed mid-way"
echo "run,kill_after_s,exit,ended_after_kill_s,lgr47_cpu_s,left" >"$out/soak-kills.csv"
kill_failures=0
for i in $(seq 1 "$kills"); do
  # 20,000 records at the line's speed: 21 s of download, killed 1 to 6 s into it.
  start_emu --model C --records 20000 --pace
  (
    set +e
    "$bin/lgr47" --lang 1033 download --port "$work/tty" -o "$work/cut.log" >"$work/cut.out" 2>"$work/cut.err"
    echo "$?" >"$work/cut.rc"
    times >"$work/cut.times"
  ) &
  tool_pid=$!
  # Wait for the download to run (its byte count on stderr), then a random moment more.
  for _ in $(seq 1 400); do
    grep -q "receive\|received" "$work/cut.err" 2>/dev/null && break
    sleep 0.05
  done
  delay=$(awk -v r="$RANDOM" 'BEGIN {printf "%.2f", 1 + 5 * r / 32767}')
  sleep "$delay"
  kill -KILL "$emu_pid"
  wait "$emu_pid" 2>/dev/null || true
  emu_pid=""
  killed_at=$(date +%s.%N)
  wait "$tool_pid" || true
  ended=$(awk -v a="$killed_at" -v b="$(date +%s.%N)" 'BEGIN {printf "%.2f", b - a}')
  rc=$(cat "$work/cut.rc")
  cpu=$(awk 'NR == 2 { split($1, u, "m"); split($2, s, "m"); print u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$work/cut.times")
  left=$(find "$work" -maxdepth 1 -name '*cut.log*' | wc -l)
  echo "$i,$delay,$rc,$ended,$cpu,$left" >>"$out/soak-kills.csv"
  if [ "$rc" -ne 1 ] || [ "$left" -ne 0 ]; then
    kill_failures=$((kill_failures + 1))
    echo "kill run $i: exit $rc, $left files left" >&2
  fi
  if [ $((i % 10)) -eq 0 ]; then echo "  $i runs, $kill_failures failed"; fi
done
awk -F, 'NR > 1 { n++; if ($3 == 1 && $6 == 0) ok++; e += $4; if ($4 > me) me = $4; c += $5; if ($5 > mc) mc = $5 }
  END {
    printf "  runs %d, good %d (exit 1, nothing left)\n", n, ok
    printf "  end after the kill: mean %.2f s, max %.2f s; lgr47 CPU per run: mean %.3f s, max %.3f s\n", e / n, me, c / n, mc
    bad = ok != n || me > 10
    print (bad ? "  PART 2 FAILED" : "  part 2 ok")
    exit bad
  }' "$out/soak-kills.csv" || failures=$((failures + 1))

[ "$failures" -eq 0 ]
