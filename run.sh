#!/usr/bin/env bash
# Installs what is missing, builds, and starts the station in ./run/ (its
# working directory and so its data root) against the built-in simulated radar:
# it connects by itself to SIMR-0001, and once connected this script switches the
# radar to transmit through the command port, as a supervising program would.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$top/build/release" -DCMAKE_BUILD_TYPE=Release -DSTATION_TESTS=OFF

run="$top/run"
data="$run/data/radar/data"
mkdir -p "$data"
config="$data/config.txt"
if [ ! -f "$config" ]; then
  cat > "$config" <<'CONF'
[General]

radar_command_port=50401

tolvik_radar=SIMR-0001

tolvik_file_format=rdr,yyyymmdd,hhmmss,rpm,range_m,gain,ftc,sea,rain,scan_no,img_size_px,.png

tolvik_reduced_filesize=512

tolvik_title=Radar Station (simulated radar)

radar_web_port=50480
CONF
fi
# The web view: a config from before it existed gets the key appended once,
# only when it names no web port at all; a port the user set, 0 included, stays.
if ! grep -q '^radar_web_port=' "$config"; then
  printf '\nradar_web_port=50480\n' >> "$config"
fi
web_port="$(sed -n 's/^radar_web_port=\([0-9][0-9]*\)[[:space:]]*$/\1/p' "$config" | head -n 1)"
web_bind="$(sed -n 's/^radar_web_bind=\([^[:space:]]*\)[[:space:]]*$/\1/p' "$config" | head -n 1)"
web_bind="${web_bind:-127.0.0.1}"
port="$(sed -n 's/^radar_command_port=\([0-9][0-9]*\)[[:space:]]*$/\1/p' "$config" | head -n 1)"
port="${port:-50401}"

# Own ship and AIS: the simulated ship's sensors send NMEA 0183 and AIS over
# UDP to Debian's gpsd, started here on free ports, and the station reads
# gpsd. A config whose gpsd_host is the user's own (a real gpsd) keeps it,
# and no gpsd is started; the lines below the marker are this script's.
gpsd_marker='# gpsd of run.sh (the simulated sensors); remove these lines to use your own'
gpsd_pid=""
free_port() { # $1: tcp or udp; a port nobody listens on, from $2 up
  local p="$2"
  while ss -Hln"${1:0:1}" "sport = :$p" 2>/dev/null | grep -q .; do p=$((p + 1)); done
  echo "$p"
}
if ! grep -q '^gpsd_host=' "$config" || grep -qF "$gpsd_marker" "$config"; then
  if command -v gpsd >/dev/null 2>&1 || [ -x /usr/sbin/gpsd ]; then
    gpsd_tcp="$(free_port tcp 29470)"
    export QRV_SIM_NMEA_UDP="$(free_port udp 29480)"
    export QRV_SIM_AIS_UDP="$(free_port udp $((QRV_SIM_NMEA_UDP + 1)))"
    awk -v m="$gpsd_marker" '$0 == m { skip = 3 } skip > 0 { skip--; next } { print }' "$config" > "$config.new"
    mv "$config.new" "$config"
    printf '%s\ngpsd_host=127.0.0.1\ngpsd_port=%s\n' "$gpsd_marker" "$gpsd_tcp" >> "$config"
    "$(command -v gpsd || echo /usr/sbin/gpsd)" -N -n -S "$gpsd_tcp" \
      "udp://127.0.0.1:$QRV_SIM_NMEA_UDP" "udp://127.0.0.1:$QRV_SIM_AIS_UDP" 2>/dev/null &
    gpsd_pid=$!
    echo "run.sh: gpsd on port $gpsd_tcp reads the simulated sensors (NMEA udp $QRV_SIM_NMEA_UDP, AIS udp $QRV_SIM_AIS_UDP)"
    # The harbour approach with own ship turning to starboard for a while;
    # the first radar kept its tracking zones acquiring, so the ships near by
    # are tracked by themselves and their AIS reports join their tracks.
    if [ -z "${QRV_SIM_SCENARIO:-}" ]; then
      printf '%s\n' 'scene base=harbour' 'ownship turn=1 turnfrom=60 turnuntil=90' \
        'radar serial=SIMR-0001 model=V4 acquire=zones' 'radar serial=SIMR-0002 model=V6D streams=2' \
        > "$run/harbour-turning.txt"
      export QRV_SIM_SCENARIO="$run/harbour-turning.txt"
    fi
  fi
fi

cd "$run"
# Once the station reports itself connected, switch the radar to transmit, as a
# supervising program would; this helper gives up after a minute.
ask() { printf '%s\r\n' "$1" | nc -q 1 -w 3 localhost "$port" 2>/dev/null | tail -n 1; }
(
  for _ in $(seq 1 60); do
    sleep 1
    if ask 'get radar.state' | grep -q '"health":"OK"'; then
      echo "run.sh: connected; switching the radar to transmit: $(ask 'set radar.power transmit')"
      echo "run.sh: range 3 nm, where the islands show: $(ask 'set radar.range 5556')"
      echo "run.sh: captures appear in $run/data/radar/$(date +%Y-%m-%d)/ (a full-size and a reduced PNG per revolution)"
      if [ "${web_port:-0}" != 0 ]; then
        echo "run.sh: web view: open http://$web_bind:$web_port/ in a browser (live picture, state, targets, captures)"
      fi
      echo "run.sh: command port $port (nc localhost $port, then 'get radar.state'; 'set radar kill' stops the station)"
      exit 0
    fi
  done
  echo "run.sh: the station did not report a connection within a minute"
) &

if [ -z "$gpsd_pid" ]; then
  exec "$top/build/release/bin/radarstation" "$@"
fi
# gpsd ends with the station.
trap 'kill "$gpsd_pid" 2>/dev/null || true' EXIT INT TERM
status=0
"$top/build/release/bin/radarstation" "$@" || status=$?
exit "$status"
