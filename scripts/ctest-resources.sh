#!/usr/bin/env bash
# Writes the resource file CTest reads: "apps", the number of copies of the
# app or of a browser that may run at once. Tests that start one ask for
# RESOURCE_GROUPS "apps:1", so a small or busy machine runs fewer of them side
# by side while the plain unit tests still fill every core. Usage: ctest-resources.sh SLOTS
set -euo pipefail
slots=${1:?number of app slots}
[[ "$slots" =~ ^[1-9][0-9]*$ ]] || { echo "ctest-resources.sh: bad slot count: $slots" >&2; exit 2; }
printf '{"version":{"major":1,"minor":0},"local":[{"apps":[{"id":"slots","slots":%d}]}]}\n' "$slots"
