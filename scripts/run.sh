#!/usr/bin/env bash
# Starts the local reference vault service on loopback, then the app that
# uses it as its service origin; the service stops when the app ends.
set -euo pipefail
cd "$(dirname "$0")/.."
port="${TESSALOCK_SERVICE_PORT:-8787}"

service_pid=""
if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  data="${XDG_DATA_HOME:-$HOME/.local/share}/tessalock-service"
  TESSALOCK_SERVICE_PORT="$port" TESSALOCK_SERVICE_MAIL_DIR="${TESSALOCK_SERVICE_MAIL_DIR:-$data/mail}" \
    npm run --silent service &
  service_pid=$!
  trap 'kill "$service_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
fi
build/tessalock "$@"
