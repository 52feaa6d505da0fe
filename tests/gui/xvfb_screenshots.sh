#!/usr/bin/env bash
# The real program under a real X server (Xvfb), as a person starts it: its window, then a
# second start with an address, whose "Save file as" dialog the running program must paint
# at once. Screenshots go to the given folder; a window or dialog left unpainted (black)
# fails the test.
#   xvfb_screenshots.sh <vantrel> <screen_grab> <screenshot folder>
set -euo pipefail
vantrel=$1 grab=$2 out=$3
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 77; }
mkdir -p "$out"

home=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$home"
}
trap cleanup EXIT

export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
export XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime XDG_CONFIG_DIRS=$home/etc-xdg
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Corvano" "$home/Downloads"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR DBUS_SESSION_BUS_ADDRESS
# The window fills the screen, so that anything black on it is a window that did not paint.
cat >"$XDG_CONFIG_HOME/Corvano/Vantrel.conf" <<CONF
[General]
ViewSplashScreen=FALSE
UseGetInfoWindow=FALSE
StartAdded=FALSE
DefFolder=$home/Downloads/
[Sizes]
Left=0
Top=0
Width=1280
Height=800
CONF

# A display of its own: Xvfb picks a free number and writes it to the pipe.
fifo=$home/display
mkfifo "$fifo"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$fifo" 2>"$home/xvfb.log" &
pids+=($!)
read -r -t 30 number <"$fifo" || { cat "$home/xvfb.log"; echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$number

log=$XDG_RUNTIME_DIR/vantrel/vt.log
wait_for_log() {
    for _ in $(seq 1 300); do
        grep -q "$1" "$log" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "the program log never showed '$1':"; cat "$log" 2>/dev/null; return 1
}
# Grabs the screen until at most `limit` of it is black (a generous wait, not a timing
# requirement); fails when it stays black.
grab_painted() {
    local name=$1 limit=$2 share
    for _ in $(seq 1 60); do
        share=$("$grab" "$out/$name.png")
        if awk -v s="$share" -v l="$limit" 'BEGIN { exit !(s <= l) }'; then
            echo "$name: black share $share"
            return 0
        fi
        sleep 0.5
    done
    echo "$name stayed unpainted: black share $share"
    return 1
}

"$vantrel" /L >"$home/first.out" 2>&1 &
pids+=($!)
wait_for_log "Create.Done"
grab_painted xvfb-main 0.02

# A second start hands its address over; the running program asks where to save it.
"$vantrel" "http://127.0.0.1:9/pub/file.zip" >"$home/second.out" 2>&1 &
pids+=($!)
wait_for_log "Save dialog shown"
grab_painted xvfb-save-dialog-from-hand-off 0.02
echo "xvfb screenshots: all painted"
