#!/usr/bin/env bash
# Runs a command on a private virtual X server and passes on its exit status; exit 77 (skip)
# when there is none to run. Xvfb picks a free display itself (-displayfd), so that tests run
# side by side never race for the same number as `xvfb-run -a` does.
#   XVFB_SCREEN=WxHxD with_xvfb.sh <command> [arguments]      (default 1280x1024x24)
set -uo pipefail
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 77; }

work=$(mktemp -d)
xvfb=
cleanup() {
    [[ -n $xvfb ]] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
    rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 5 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp \
    5>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
read -r -t 30 number <"$work/display" || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$number
"$@"
