#!/bin/sh
# Runs a command against a private Secret Service on the current session bus:
# a keyring daemon with a throw-away home, its login keyring unlocked with a
# password on standard input so that nothing prompts.
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
set -a
eval "$(printf %s test-password | env -u DISPLAY gnome-keyring-daemon --unlock --components=secrets)"
set +a
env -u DISPLAY gnome-keyring-daemon --start --components=secrets >/dev/null
"$@"
