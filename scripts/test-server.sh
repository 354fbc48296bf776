#!/usr/bin/env bash
# Starts the loopback game server (host/server) in the foreground on 127.0.0.1.
#   scripts/test-server.sh CONTENT_DIR [--port N] [--log FILE] [--faults FILE] [--lifetime SECONDS]
#                          [--port-file FILE] [--hang-ms MS]
# Port 0 (the default) takes a free port, printed on the first line and written to --port-file. The key,
# IV and query tag come from the deployment settings the build uses (config/deployment.ini unless
# VESK_DEPLOYMENT names another file). It stops by itself after --lifetime seconds (300 by default).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -lt 1 ]; then
  sed -n '2,7p' "$0" >&2
  exit 2
fi
content="$1"
shift
jar="$root/build/default/host/vesk-test-server.jar"
if [ ! -f "$jar" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target vesk_test_server >/dev/null
fi
settings="${VESK_DEPLOYMENT:-$root/config/deployment.ini}"
exec java -jar "$jar" --settings "$settings" --content "$content" "$@"
