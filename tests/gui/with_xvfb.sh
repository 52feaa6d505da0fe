#!/usr/bin/env bash
# Runs a command on a private virtual X server; exit 77 (skip) when there is none to run.
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed"; exit 77; }
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
