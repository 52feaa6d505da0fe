#!/bin/sh
# Runs a test program on a private session bus, in a temporary home and without a display:
#   with_session_bus.sh <kind> <program> [arguments...]
# where <kind> is
#   no-service   a bus that can start no service at all
#   no-keyring   gnome-keyring starts on the first call but has no keyring yet
#   locked       gnome-keyring with a login keyring that is locked
#   unlocked     gnome-keyring with a login keyring that is unlocked
# The program learns the kind from VANTREL_TEST_SECRET_SERVICE. Exits 77 (skipped) when a
# tool is not installed.
set -eu
kind=$1
shift
need() {
    command -v "$1" >/dev/null 2>&1 || { echo "skipped: $1 is not installed"; exit 77; }
}
need dbus-run-session
[ "$kind" = no-service ] || need gnome-keyring-daemon
[ "$kind" = locked ] && need gdbus

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
       XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
       VANTREL_TEST_SECRET_SERVICE="$kind"
# Nothing may reach the real desktop or start a bus through X11.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

# The keyring daemon leaves with the bus when the session ends.
case $kind in
no-service)
    cat >"$home/bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    set -- --config-file="$home/bus.conf" -- "$@" ;;
no-keyring)
    set -- -- "$@" ;;
unlocked)
    set -- -- sh -c 'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
                     exec "$@"' sh "$@" ;;
locked)
    set -- -- sh -c 'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
                     gdbus call --session --dest org.freedesktop.secrets \
                         --object-path /org/freedesktop/secrets \
                         --method org.freedesktop.Secret.Service.Lock \
                         "[objectpath \"/org/freedesktop/secrets/collection/login\"]" >/dev/null &&
                     exec "$@"' sh "$@" ;;
*)
    echo "unknown kind: $kind" >&2
    exit 2 ;;
esac
status=0
dbus-run-session "$@" || status=$?
exit $status
