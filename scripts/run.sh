#!/usr/bin/env bash
# Starts the local reference vault service on loopback, then the app that
# uses it as its service origin; the service stops when the app ends.
set -euo pipefail
cd "$(dirname "$0")/.."
port="${TESSALOCK_SERVICE_PORT:-8787}"

service_pid=""
if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  data="${XDG_DATA_HOME:-$HOME/.local/share}/tessalock-service"
  # The service also offers the App to browsers, where its mailed links open.
  TESSALOCK_SERVICE_PORT="$port" TESSALOCK_SERVICE_MAIL_DIR="${TESSALOCK_SERVICE_MAIL_DIR:-$data/mail}" \
    TESSALOCK_SERVICE_PAGES="${TESSALOCK_SERVICE_PAGES:-$PWD/dist-web}" \
    TESSALOCK_SERVICE_WEB_ORIGIN="${TESSALOCK_SERVICE_WEB_ORIGIN:-http://127.0.0.1:$port}" \
    npm run --silent service &
  service_pid=$!
  trap 'kill "$service_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
fi
build/tessalock "$@"
