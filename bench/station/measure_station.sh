#!/usr/bin/env bash
# The station's own cost, measured in the running release station: starts it
# against a scenario file in a temporary data root, waits until it captures,
# holds it for a fixed time at the scenario's 48 rpm and reads the kernel's
# per-thread counters before and after. Prints CPU time per revolution for
# each thread group, resident memory and page faults, and the machine's load
# beside each figure (other work on the machine inflates the times, not the
# page-fault counts).
#
#   bench/station/measure_station.sh [seconds] [scenario-file]
#   STATION=build/bench/bin/radarstation bench/station/measure_station.sh 30
#
# Runs: headless (Qt's offscreen platform); then one station under Xvfb
# (display :97 unless MEASURE_DISPLAY says otherwise), measured in turn on its
# first page (no picture shown) and with each picture page shown: "B-Scan",
# "PPI" and "PPI TM". The station starts minimised; the script maps and
# sizes its window with xdotool and moves between pages as an operator can,
# with the mouse wheel over the tab bar (apt-get install -y xdotool; without
# it only the first page is measured). A screenshot of each page is kept in
# MEASURE_SHOTS (default: not kept) to show that the page was the one shown.
#
# Thread groups, by the names Qt and the library give them:
#   spoke path       the radar library's threads: the simulated radar's spoke
#                    thread runs the station's spoke path (pictures and capture
#                    ring) right after rendering each spoke, so the rendering
#                    is subtracted (see simulator); also its report, tracking
#                    and discovery threads
#   simulator        the simulated radar's rendering of a revolution's spokes:
#                    not the station's cost. Its threads carry no names of their
#                    own and the rendering shares the spoke thread with the
#                    station, so it is taken from bench_qrvclient_scene (CPU per
#                    spoke at the scenario's range, times 2048 spokes), when
#                    that benchmark is built (STATION_BENCH=ON)
#   user interface   the main thread (paints, report slots, timers)
#   capture pool     "Thread (pooled)": scan compositions
#   image + command  "QThread": the image thread's polling, the command port
set -uo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-30}"
scenario="${2:-}"
station="${STATION:-$top/build/release/bin/radarstation}"
port="${MEASURE_PORT:-52310}"
display="${MEASURE_DISPLAY:-:97}"
shots="${MEASURE_SHOTS:-}"
rpm=48
range_m=1852
title="Radar station under measurement"
station="$(cd "$(dirname "$station")" && pwd)/$(basename "$station")"
[ -x "$station" ] || { echo "no release station at $station (scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DSTATION_TESTS=OFF)"; exit 1; }

root="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$root"
}
trap cleanup EXIT
if [ -z "$scenario" ]; then
  scenario="$root/scenario.txt"
  # The built-in harbour, transmitting at once at 48 rpm.
  echo "radar serial=MEAS-1 model=V4 warmup=0 mode=transmit rpm=$rpm range=$range_m" > "$scenario"
else
  r=$(grep -o 'range=[0-9]*' "$scenario" | head -n 1 | cut -d= -f2)
  range_m="${r:-$range_m}"
fi

ask() { printf '%s\r\n' "$1" | nc -q 1 -w 3 localhost "$port" 2>/dev/null | tail -n 1; }
hz=$(getconf CLK_TCK)
load() { cut -d' ' -f1-3 /proc/loadavg; }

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
    local group="spoke path"
    if [ "$tid" = "$pid" ]; then group="user interface";
    elif [ "$comm" = "Thread (pooled)" ]; then group="capture pool";
    elif [ "$comm" = "QThread" ]; then group="image + command"; fi
    echo "$group|$((utime + stime))|$minflt"
  done
}

# Starts the station in a fresh data root; sets station_pid once it has
# connected to the radar and transmits.
start_station() {
  local mode=$1
  shift
  rm -rf "$root/data"
  mkdir -p "$root/data/radar/data"
  cat > "$root/data/radar/data/config.txt" <<CONF
[General]
radar_command_port=$port
tolvik_radar=MEAS-1
tolvik_title=$title
tolvik_file_format=rdr,yyyymmdd,hhmmss,rpm,range_m,gain,ftc,sea,rain,scan_no,img_size_px,.png
tolvik_reduced_filesize=512
CONF
  ( cd "$root" && QRV_SIM_SCENARIO="$scenario" exec "$@" "$station" ) > "$root/station-$mode.log" 2>&1 &
  station_pid=$!
  pids+=("$station_pid")
  local up=0
  for _ in $(seq 1 120); do
    sleep 1
    local state
    state=$(ask 'get radar.state' || true)
    if [[ "$state" == *'"health":"OK"'* ]]; then up=1; break; fi
  done
  [ "$up" = 1 ] || { echo "$mode: the station did not connect"; kill "$station_pid"; return 1; }
  ask 'set radar.power transmit' > /dev/null
  # Settle: the pictures are sized, the pool has composed, memory is mapped.
  sleep 10
}

stop_station() {
  ask 'set radar kill' > /dev/null || true
  sleep 2
  kill "$station_pid" 2>/dev/null || true
  wait "$station_pid" 2>/dev/null || true
}

# Holds the running station for $seconds and prints its figures as "$1".
measure() {
  local mode=$1
  local spid=$station_pid
  local before after faults0 faults1 rss load0 load1 captures0 captures1
  load0=$(load)
  captures0=$(ls "$root"/data/radar/*/ 2>/dev/null | grep -c '2048.png' || true)
  before=$(sample "$spid")
  faults0=$(awk '{print $10}' /proc/"$spid"/stat)
  sleep "$seconds"
  after=$(sample "$spid")
  faults1=$(awk '{print $10}' /proc/"$spid"/stat)
  rss=$(awk '/VmRSS/ {print $2}' /proc/"$spid"/status)
  load1=$(load)
  captures1=$(ls "$root"/data/radar/*/ 2>/dev/null | grep -c '2048.png' || true)
  local revolutions
  revolutions=$(awk -v s="$seconds" -v r="$rpm" 'BEGIN { print s * r / 60 }')
  echo "== $mode: $seconds s, $revolutions revolutions at $rpm rpm; load average $load0 before, $load1 after"
  # Per group: CPU ms per revolution, share of one core, minor faults per revolution.
  { echo "$before" | sed 's/^/B|/'; echo "$after" | sed 's/^/A|/'; } | awk -F'|' -v hz="$hz" -v revs="$revolutions" -v render="${render_ms:-0}" '
    { sign = ($1 == "A") ? 1 : -1; cpu[$2] += sign * $3; flt[$2] += sign * $4 }
    END {
      period = 60000 / 48
      cpu["spoke path"] -= render * revs * hz / 1000
      order[1] = "spoke path"; order[2] = "user interface"; order[3] = "capture pool"; order[4] = "image + command"
      for (i = 1; i <= 4; i++) {
        g = order[i]; ms = cpu[g] * 1000 / hz / revs
        printf "  %-16s %8.1f ms/rev  %5.1f %% of a core  %8.1f minor faults/rev\n", g, ms, ms / period * 100, flt[g] / revs
        total += ms
      }
      printf "  %-16s %8.1f ms/rev  %5.1f %% of a core\n", "station total", total, total / period * 100
      if (render > 0)
        printf "  %-16s %8.1f ms/rev  %5.1f %% of a core  (the simulated radar rendering, from its benchmark; not the station)\n", "simulator", render, render / period * 100
      else
        printf "  %-16s (not separated: bench_qrvclient_scene is not built; the spoke path includes it)\n", "simulator"
    }'
  echo "  process: $(( faults1 - faults0 )) minor faults in $seconds s, RSS $((rss / 1024)) MiB; $((captures1 - captures0)) revolutions stored"
}

# The simulated radar's rendering of a revolution, from the scene benchmark,
# at the range the scenario uses (or the nearest the benchmark runs).
render_ms=0
scenebench="${SCENE_BENCH:-$(dirname "$station")/bench_qrvclient_scene}"
[ -x "$scenebench" ] || scenebench="$top/build/bench/bin/bench_qrvclient_scene"
if [ -x "$scenebench" ]; then
  arg=$(printf '%s\n' 1852 2778 5556 11112 22224 | awk -v r="$range_m" '{ d = $1 - r; if (d < 0) d = -d; if (best == "" || d < bd) { best = $1; bd = d } } END { print best }')
  per_spoke_ns=$("$scenebench" --benchmark_filter="BM_Spoke/$arg\$" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
         --benchmark_format=csv 2>/dev/null | awk -F, '/BM_Spoke.*_median/ { print $4; exit }' || true)
  if [ -n "$per_spoke_ns" ]; then
    render_ms=$(awk -v ns="$per_spoke_ns" 'BEGIN { print ns * 2048 / 1e6 }')
    echo "simulated radar rendering at $arg m: $per_spoke_ns ns a spoke, $render_ms ms a revolution (bench_qrvclient_scene, median of 3)"
  fi
fi

echo "station: $station"
echo "machine: $(nproc) cores, load average $(load) at start"
start_station headless env QT_QPA_PLATFORM=offscreen && { measure "headless"; stop_station; }

command -v Xvfb > /dev/null || { echo "no Xvfb: the pages shown are not measured"; exit 0; }
Xvfb "$display" -screen 0 1920x1200x24 > /dev/null 2>&1 &
xvfb=$!
pids+=("$xvfb")
sleep 2
export DISPLAY="$display"
if start_station xvfb env DISPLAY="$display"; then
  measure "xvfb, first page (no picture shown)"
  if ! command -v xdotool > /dev/null; then
    echo "no xdotool (apt-get install -y xdotool): the picture pages are not measured"
  else
    window=$(xdotool search --name "^$title\$" | head -n 1)
    # Started minimised and no window manager to restore it: map it and give
    # it a size at which each picture is about 1240 x 760 pixels.
    xdotool windowmap --sync "$window" windowsize --sync "$window" 1280 1150 windowmove "$window" 0 0
    sleep 1
    # Pages are chosen as an operator can, with the mouse wheel over the tab
    # bar: each step down moves one page on. The pointer rests on the first
    # tab ("Image"; MEASURE_TABBAR="x y" in window pixels if the form moves
    # it), away from the pictures. Pages in the form's order from 0:
    # "B-Scan" is 6, "PPI" 7, "PPI TM" 8.
    tabbar="${MEASURE_TABBAR:-41 299}"
    xdotool mousemove --window "$window" ${tabbar% *} ${tabbar#* }
    current=0
    for page in "6 B-Scan" "7 PPI" "8 PPI TM"; do
      index=${page%% *}
      name=${page#* }
      while [ "$current" -lt "$index" ]; do
        xdotool click 5
        current=$((current + 1))
        sleep 0.3
      done
      sleep 3
      if [ -n "$shots" ]; then
        mkdir -p "$shots"
        xwd -root -display "$display" | convert xwd:- "$shots/page-${index}.png"
      fi
      measure "xvfb, \"$name\" shown"
    done
  fi
  stop_station
fi
kill "$xvfb" 2>/dev/null || true
wait "$xvfb" 2>/dev/null || true
