#!/usr/bin/env bash
# Checks the Debian package as an integrator receives it:
#   scripts/check-package.sh [PACKAGE.deb]     (without one, scripts/package.sh makes it)
# its contents and control file, lintian, the systemd unit (systemd-analyze
# verify); then, as root, it installs the package, starts the installed
# station the way its unit does (service user, data root as working
# directory), asks it for its health on the command port, and removes the
# package again, checking that the data root stays.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" lintian systemd
deb="${1:-}"
if [ -z "$deb" ]; then
  deb="$("$top/scripts/package.sh" | tail -n 1)"
fi
fail() { echo "check-package: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "no package at '$deb'"
case "$(basename "$deb")" in
  radarstation_*_amd64.deb) ;;
  *) fail "unexpected file name $(basename "$deb")" ;;
esac

contents="$(dpkg-deb --contents "$deb")"
has() { awk '{print $NF}' <<<"$contents" | grep -qx "$1" || fail "the package lacks $1"; }
has ./usr/bin/radarstation
for lib in libQRVClient.so libQRVPPI.so libQRVPPITM.so; do has "./usr/lib/radarstation/$lib"; done
has ./lib/systemd/system/radarstation.service
has ./usr/share/doc/radarstation/README.md
has ./usr/share/doc/radarstation/copyright
has ./usr/share/doc/radarstation/changelog.gz
# Our libraries stay private: nothing of ours among the system's libraries.
if awk '{print $NF}' <<<"$contents" | grep -E '^\./usr/lib/(x86_64-linux-gnu/)?lib[^/]*\.so' ; then
  fail "a library of ours lands in the system's library directories"
fi
# Files belong to root and nobody may write them but root.
if awk '$2 != "root/root" {print}' <<<"$contents" | grep . ; then fail "files not owned by root"; fi

info="$(dpkg-deb --info "$deb")"
field() { sed -n "s/^ $1: //p" <<<"$info"; }
[ "$(field Package)" = radarstation ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
depends="$(field Depends)"
for dep in libc6 libqt5core5a libqt5gui5 libqt5network5 libqt5widgets5 libcivetweb1 libsystemd0 libdeflate0 libpng16-16 adduser; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
for script in postinst prerm postrm; do grep -qE "^ +[0-9]+ bytes, +[0-9]+ lines +\* +$script " <<<"$info" || fail "no executable $script"; done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
runpath="$(readelf -d "$work/root/usr/bin/radarstation" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
[ "$runpath" = /usr/lib/radarstation ] || fail "RUNPATH of radarstation is '$runpath'"

lintian_out="$(lintian --no-tag-display-limit "$deb" 2>&1 || true)"
if grep -E '^E: ' <<<"$lintian_out"; then fail "lintian reports errors"; fi
echo "check-package: lintian: $(grep -c '^W: ' <<<"$lintian_out" || true) warnings, no errors"

# systemd checks what the unit names (the program, the user) on this machine,
# so the unit is verified where the package is installed.
if [ "$(id -u)" -ne 0 ]; then
  echo "check-package: not root: the package is not installed, the unit not verified"
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
dpkg -i "$deb" >/dev/null
getent passwd radarstation >/dev/null || fail "no service user after installing"
[ "$(stat -c %U /var/lib/radarstation)" = radarstation ] || fail "the data root does not belong to the service user"
systemd-analyze verify /lib/systemd/system/radarstation.service || fail "systemd-analyze verify"

# The installed station, run as its unit runs it, answers on its command port.
port=50491
config=/var/lib/radarstation/data/radar/data/config.txt
if [ ! -f "$config" ]; then
  runuser -u radarstation -- mkdir -p /var/lib/radarstation/data/radar/data
  printf 'radar_command_port=%s\ntolvik_radar=SIMR-0001\n' "$port" | runuser -u radarstation -- tee "$config" >/dev/null
  made_config=1
else
  port="$(sed -n 's/^radar_command_port=\([0-9]*\).*/\1/p' "$config" | head -n 1)"
  made_config=0
fi
(cd /var/lib/radarstation && exec runuser -u radarstation -- env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/radarstation) \
  >"$work/station.log" 2>&1 &
station=$!
answer=""
for _ in $(seq 1 120); do
  answer="$(printf 'get health\r\n' | nc -q 1 -w 3 127.0.0.1 "$port" 2>/dev/null | tail -n 1 || true)"
  case "$answer" in *'"status"'*) break ;; esac
  sleep 1
done
printf 'set radar kill\r\n' | nc -q 1 -w 3 127.0.0.1 "$port" >/dev/null 2>&1 || true
wait "$station" || true
case "$answer" in *'"status"'*) ;; *) cat "$work/station.log" >&2; fail "the installed station did not answer on port $port" ;; esac
echo "check-package: the installed station answered: $answer"
[ "$made_config" = 1 ] && rm -f "$config"

dpkg -r radarstation >/dev/null
[ -d /var/lib/radarstation ] || fail "removing the package took the data root"
[ ! -e /usr/bin/radarstation ] || fail "removing the package left the program"
echo "check-package: $(basename "$deb") passes"
