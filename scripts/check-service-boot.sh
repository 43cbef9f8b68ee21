#!/usr/bin/env bash
# The package on a fresh Debian 12 under a real systemd, as an integrator
# installs it:
#   scripts/check-service-boot.sh [PACKAGE.deb]    (as root; without one, scripts/package.sh makes it)
# Builds a minimal bookworm (debootstrap, kept in build/service-boot/root for
# the next run), installs the package with apt as on a new machine, boots the
# tree with systemd-nspawn and checks there: `systemctl enable --now`, the
# service ready with its status line, the radar to transmit through the
# command port and scans stored, a hung event loop restarted by the
# watchdog, and `set radar kill` leaving the service stopped, not failed.
# Needs the network (Debian's archive) and takes some minutes: not part of
# the suite.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
[ "$(id -u)" -eq 0 ] || { echo "check-service-boot: run as root" >&2; exit 1; }
"$top/scripts/install-deps.sh" debootstrap systemd-container
deb="${1:-}"
if [ -z "$deb" ]; then
  deb="$("$top/scripts/package.sh" | tail -n 1)"
fi
fail() { echo "check-service-boot: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "no package at '$deb'"

work="$top/build/service-boot"
base="$work/base"
root="$work/root"
if [ ! -x "$base/usr/bin/systemctl" ]; then
  rm -rf "$base"
  mkdir -p "$work"
  debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus,ca-certificates bookworm "$base" \
    http://deb.debian.org/debian > "$work/debootstrap.log" 2>&1 || fail "debootstrap failed: see $work/debootstrap.log"
fi
# Every run starts from the untouched base.
rm -rf "$root"
cp -a "$base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/root/"
mount -t proc proc "$root/proc"
if ! chroot "$root" env DEBIAN_FRONTEND=noninteractive bash -c \
     "apt-get update -qq && apt-get install -y -qq --no-install-recommends ./root/$(basename "$deb")" \
     > "$work/install.log" 2>&1; then
  umount "$root/proc"
  fail "the package does not install: see $work/install.log"
fi
umount "$root/proc"

# The booted tree shares the host's network: its command port must be free.
port=50401
if ss -Hlnt "sport = :$port" | grep -q .; then fail "port $port is taken on this machine"; fi

SYSTEMD_NSPAWN_UNIFIED_HIERARCHY=0 systemd-nspawn -D "$root" -b --console=pipe --register=no --keep-unit \
  > "$work/boot.log" 2>&1 &
nspawn=$!
init=""
stop() {
  [ -n "$init" ] && nsenter -t "$init" -a systemctl poweroff >/dev/null 2>&1 || true
  for _ in $(seq 1 20); do kill -0 "$nspawn" 2>/dev/null || return 0; sleep 0.5; done
  kill "$nspawn" 2>/dev/null || true
}
trap stop EXIT
until_true() { # seconds, command...: true once the command is, within the time
  local end=$((SECONDS + $1)); shift
  until "$@"; do [ $SECONDS -lt $end ] || return 1; sleep 1; done
}
find_init() { init="$(pgrep -P "$nspawn" -x systemd || true)"; [ -n "$init" ]; }
until_true 60 find_init || fail "the tree did not boot: see $work/boot.log"
inside() { nsenter -t "$init" -a "$@"; }
booted() { case "$(inside systemctl is-system-running 2>/dev/null)" in running|degraded) return 0;; esac; return 1; }
until_true 60 booted || fail "systemd did not finish starting"
ask() { inside bash -c "exec 3<>/dev/tcp/127.0.0.1/$port && printf '%s\r\n' '$1' >&3 && timeout 3 head -n 2 <&3 | tail -n 1" | tr -d '\r'; }
status() { inside systemctl show radarstation -p StatusText --value; }
prop() { inside systemctl show radarstation -p "$1" --value; }

is_active() { [ "$(prop ActiveState)" = "$1" ]; }
says() { status | grep -Eq "$1"; }
transmits() { [ "$(ask 'set radar.power transmit')" = 'OK radar.power transmit' ]; }
restarted() { [ "$(prop NRestarts)" = 1 ]; }

inside systemctl enable --now radarstation >/dev/null 2>&1 || fail "systemctl enable --now failed"
until_true 30 is_active active || fail "the service is $(prop ActiveState)"
until_true 30 says 'scans? stored' || fail "no status line: $(status)"
echo "check-service-boot: enabled and running, status \"$(status)\""
[ "$(prop User)" = radarstation ] || fail "runs as $(prop User)"

# The default configuration names no radar; point it at the simulated one.
inside sed -i 's/^tolvik_radar=.*/tolvik_radar=SIMR-0001/' /var/lib/radarstation/data/radar/data/config.txt
inside systemctl restart radarstation
until_true 60 says '^radar SIMR-0001' || fail "not connected to SIMR-0001: $(status)"
until_true 30 transmits || fail "the radar would not transmit"
until_true 90 says 'transmit, [1-9][0-9]* scans? stored' || fail "no scans stored: $(status)"
echo "check-service-boot: transmitting, status \"$(status)\""

# A hung event loop: the watchdog kills it and systemd starts it again.
hung="$(prop MainPID)"
inside bash -c "kill -STOP $hung"
until_true 60 restarted || fail "a hung station was not restarted"
[ "$(prop MainPID)" != "$hung" ] || fail "still the hung process"
inside journalctl -u radarstation --no-pager | grep -q 'Watchdog timeout' || fail "restarted, but not by the watchdog"
echo "check-service-boot: the watchdog restarted the hung station"

until_true 30 says 'scans? stored' || fail "the restarted station is not ready"
[ "$(ask 'set radar kill')" = "OK radar.kill" ] || fail "set radar kill was refused"
until_true 30 is_active inactive || fail "the killed service is $(prop ActiveState)"
[ "$(prop Result)" = success ] || fail "a kill counted as a failure ($(prop Result))"
echo "check-service-boot: set radar kill stopped the service, result $(prop Result)"
echo "check-service-boot: OK"
