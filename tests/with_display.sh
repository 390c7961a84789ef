#!/usr/bin/env bash
# Runs a command on a private Xvfb server (numbered by Xvfb itself, so that
# tests running side by side never share a display) inside its own session bus.
set -euo pipefail
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 4 -screen 0 1920x1080x24 -nolisten tcp 4>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$fifo"' EXIT
read -r display <"$fifo"
DISPLAY=":$display" dbus-run-session -- "$@"
