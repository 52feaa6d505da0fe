#!/bin/sh
# The user unit as installed, pointing at this build's program, passes systemd's own check.
#   systemd_unit_test.sh UNIT_TEMPLATE VANTREL_BINARY
set -eu
command -v systemd-analyze >/dev/null || { echo "systemd-analyze is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
sed -e "s|@CMAKE_INSTALL_FULL_BINDIR@/vantrel|$2|" \
    -e "s|@CMAKE_INSTALL_FULL_DOCDIR@|/usr/share/doc/vantrel|" "$1" > "$work/vantrel.service"
grep -q -- "--no-gui" "$work/vantrel.service"
XDG_RUNTIME_DIR="$work/runtime" systemd-analyze verify --user "$work/vantrel.service"
