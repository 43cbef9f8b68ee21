#!/usr/bin/env bash
# The station's own cost, measured in the running release station: starts it
# against a scenario file in a temporary data root, waits until it captures,
# holds it for a fixed time at the scenario's 48 rpm and reads the kernel's
# per-thread counters before and after. Prints CPU time per revolution for
# each thread group, resident memory and page faults.
#
#   bench/station/measure_station.sh [seconds] [scenario-file]
#
# Modes: headless (Qt's offscreen platform), and under Xvfb (display :97 unless
# MEASURE_DISPLAY says otherwise) with the main window as the station shows it.
# Thread groups, by the names Qt and the library give them:
#   user interface   the main thread (paints, report slots, timers)
#   capture pool     "Thread (pooled)": scan compositions
#   image + command  "QThread": the image thread's polling, the command port
#   radar library    every other thread: the simulated radar's spoke thread,
#                    which renders each spoke and then runs the station's
#                    spoke path (pictures and capture ring) in the same
#                    thread, and its report and discovery threads
# The simulated radar's rendering is not the station's cost; it is reported
# apart from bench_qrvclient_scene's figure (spokes per second on one core)
# when that benchmark is built, and subtracted from the radar library's line.
set -uo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-30}"
scenario="${2:-}"
station="${STATION:-$top/build/release/bin/radarstation}"
port="${MEASURE_PORT:-52310}"
display="${MEASURE_DISPLAY:-:97}"
rpm=48
station="$(cd "$(dirname "$station")" && pwd)/$(basename "$station")"
[ -x "$station" ] || { echo "no release station at $station (scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DSTATION_TESTS=OFF)"; exit 1; }

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/data/radar/data"
cat > "$root/data/radar/data/config.txt" <<CONF
[General]
radar_command_port=$port
tolvik_radar=MEAS-1
tolvik_file_format=rdr,yyyymmdd,hhmmss,rpm,range_m,gain,ftc,sea,rain,scan_no,img_size_px,.png
tolvik_reduced_filesize=512
CONF
if [ -z "$scenario" ]; then
  scenario="$root/scenario.txt"
  # The built-in harbour, transmitting at once at 48 rpm.
  echo "radar serial=MEAS-1 model=V4 warmup=0 mode=transmit rpm=$rpm range=1852" > "$scenario"
fi

ask() { printf '%s\r\n' "$1" | nc -q 1 -w 3 localhost "$port" 2>/dev/null | tail -n 1; }
hz=$(getconf CLK_TCK)

# "group utime+stime minflt" for every thread of $1.
sample() {
  local pid=$1
  for t in /proc/"$pid"/task/*; do
    local tid=${t##*/}
    local stat
    stat=$(cat "$t/stat" 2>/dev/null) || continue
    local comm=${stat#*(}; comm=${comm%)*}
    local rest=${stat##*) }
    # Fields after the name: state is field 3; minflt 10, utime 14, stime 15.
    set -- $rest
    local minflt=${8} utime=${12} stime=${13}
    local group="radar library"
    if [ "$tid" = "$pid" ]; then group="user interface";
    elif [ "$comm" = "Thread (pooled)" ]; then group="capture pool";
    elif [ "$comm" = "QThread" ]; then group="image + command"; fi
    echo "$group|$((utime + stime))|$minflt"
  done
}

measure() {
  local mode=$1
  shift
  ( cd "$root" && QRV_SIM_SCENARIO="$scenario" exec "$@" "$station" ) > "$root/station-$mode.log" 2>&1 &
  local pid=$!
  local up=0
  for _ in $(seq 1 120); do
    sleep 1
    local state
    state=$(ask 'get radar.state' || true)
    if [[ "$state" == *'"health":"OK"'* ]]; then up=1; break; fi
  done
  [ "$up" = 1 ] || { echo "$mode: the station did not connect"; kill "$pid"; return 1; }
  ask 'set radar.power transmit' > /dev/null
  # Settle: the pictures are sized, the pool has composed, memory is mapped.
  sleep 10
  local spid
  spid=$(pgrep -P "$pid" -x radarstation || echo "$pid")
  [ -d /proc/"$spid" ] || spid=$pid
  local before after
  before=$(sample "$spid")
  local faults0 rss
  faults0=$(awk '{print $10}' /proc/"$spid"/stat)
  sleep "$seconds"
  after=$(sample "$spid")
  local faults1
  faults1=$(awk '{print $10}' /proc/"$spid"/stat)
  rss=$(awk '/VmRSS/ {print $2}' /proc/"$spid"/status)
  ask 'set radar kill' > /dev/null || true
  sleep 2
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local revolutions
  revolutions=$(awk -v s="$seconds" -v r="$rpm" 'BEGIN { print s * r / 60 }')
  echo "== $mode: $seconds s, $revolutions revolutions at $rpm rpm"
  # Per group: CPU ms per revolution, share of one core, minor faults per revolution.
  { echo "$before" | sed 's/^/B|/'; echo "$after" | sed 's/^/A|/'; } | awk -F'|' -v hz="$hz" -v revs="$revolutions" -v s="$seconds" -v render="${render_ms:-0}" '
    { sign = ($1 == "A") ? 1 : -1; cpu[$2] += sign * $3; flt[$2] += sign * $4 }
    END {
      order[1] = "radar library"; order[2] = "user interface"; order[3] = "capture pool"; order[4] = "image + command"
      for (i = 1; i <= 4; i++) {
        g = order[i]; ms = cpu[g] * 1000 / hz / revs
        printf "  %-16s %8.1f ms/rev  %5.1f %% of a core  %8.0f minor faults/rev\n", g, ms, ms / (60000 / 48) * 100, flt[g] / revs
        total += ms
      }
      if (render > 0) {
        printf "  %-16s %8.1f ms/rev  (simulated radar rendering, estimated; not the station)\n", "  of which sim", render
        total -= render
      }
      printf "  %-16s %8.1f ms/rev  %5.1f %% of a core\n", "station total", total, total / (60000 / 48) * 100
    }'
  echo "  process: $(( (faults1 - faults0) )) minor faults in $seconds s, RSS $((rss / 1024)) MiB"
  local captures
  captures=$(ls "$root"/data/radar/*/ 2>/dev/null | grep -c '2048.png' || true)
  echo "  captures stored: $captures full-size files"
}

# The simulated radar's rendering of a revolution, from the scene benchmark.
render_ms=0
scenebench="$top/build/bench/bin/bench_qrvclient_scene"
if [ -x "$scenebench" ]; then
  per_spoke_ns=$("$scenebench" --benchmark_filter='BM_Spoke/2778$' --benchmark_format=csv 2>/dev/null \
         | awk -F, '/BM_Spoke/ { print $4; exit }' || true)
  if [ -n "$per_spoke_ns" ]; then
    render_ms=$(awk -v ns="$per_spoke_ns" 'BEGIN { print ns * 2048 / 1e6 }')
    echo "simulated radar rendering: $per_spoke_ns ns a spoke, $render_ms ms a revolution (bench_qrvclient_scene)"
  fi
fi

measure headless env QT_QPA_PLATFORM=offscreen
if command -v Xvfb > /dev/null; then
  Xvfb "$display" -screen 0 1920x1200x24 > /dev/null 2>&1 &
  xvfb=$!
  sleep 2
  measure "xvfb" env DISPLAY="$display" || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
fi
