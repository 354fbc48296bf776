#!/usr/bin/env bash
# Builds the library, the reference host and the content builder, starts the loopback
# game server, writes the demo content set (the game's and the server's) into the
# output folder, and runs libvesk.so on an empty save directory the way a phone's first
# start would, headless: the start request reaches the server, the pack updater writes
# the version file, then start-up, "Connecting...", the boot with its bar, the
# hand-over to the title scene, 600 host frames (599 drawn) of 16/17/17 ms with
# touches (the one at frame 120 leads from the title into the menu scene), a back key
# (back to the title), a suspend and resume, then tear-down. Leaves screenshots, the
# audio capture, the save directory and a JSON summary in one output folder and
# prints where.
# The summary also lists every request the server received, decrypted ("serverRequests").
#   scripts/demo.sh [--window] [--offline]   (--window: an X11 window to use with the mouse;
#   --offline: no server, the boot starts from the offline seeds instead)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target vesk vesk-host vesk-content vesk-oggsynth vesk_test_server

build="$root/build/default"
out="${VESK_DEMO_OUT:-$root/out/demo-$(date +%Y%m%d-%H%M%S)}"
mkdir -p "$out/save" "$out/cache"
window=0
offline=0
for a in "$@"; do
  case "$a" in
    --window) window=1 ;;
    --offline) offline=1 ;;
  esac
done
server_pid=""
if [ "$offline" = 1 ]; then
  "$build/tools/content/vesk-content" demo "$out/res"
  "$build/tools/content/vesk-content" seed-offline "$out/save" "$out/save/host_preferences.xml"
else
  # The loopback game server on a free port of 127.0.0.1; it stops by itself after 300 s at the latest.
  mkdir -p "$out/server"
  bash "$root/scripts/test-server.sh" "$out/server" --log "$out/server-log.json" --port 0 \
    --port-file "$out/server.port" --lifetime 300 > "$out/server.out" 2>&1 &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 200); do [ -s "$out/server.port" ] && break; sleep 0.05; done
  port=$(tr -d '[:space:]' < "$out/server.port")
  "$build/tools/content/vesk-content" demo "$out/res" --server "$out/server" \
    --server-url "http://127.0.0.1:$port/"
fi

if [ "$window" = 1 ]; then
  exec "$build/host/vesk-host" --window --res "$out/res" --save "$out/save" --cache "$out/cache" \
    --summary "$out/summary.json"
fi

cat > "$out/touch.txt" <<'SCRIPT'
# frame action id x y
60 tap 0 540 960
120 down 1 200 1500
124 move 1 400 1500
128 move 1 600 1500
132 up 1 600 1500
300 back
360 suspend
361 resume
SCRIPT

"$build/host/vesk-host" --frames 600 --size 1080x1920 --locale en \
  --res "$out/res" --save "$out/save" --cache "$out/cache" \
  --script "$out/touch.txt" \
  --screenshot 1:"$out/frame-0001.png" --screenshot 6:"$out/frame-0006.png" \
  --screenshot 12:"$out/frame-0012.png" --screenshot 110:"$out/title.png" \
  --screenshot 180:"$out/hub.png" --screenshot 240:"$out/menu.png" --screenshot 600:"$out/frame-0600.png" \
  --boot-times --audio "$out/audio.wav" --summary "$out/summary.json"

# The play scene, through the host's harness path (VESK_PLAY_STAGE, see the README): stage 0 on NORMAL,
# played with a touch script generated from its chart (marks 5, 20 and 33 left untouched), then its
# replay. A short first run finds the host frame in which the play starts.
play="$out/play"
mkdir -p "$play/save" "$play/cache"
"$build/tools/content/vesk-content" seed-offline "$play/save" "$play/save/host_preferences.xml"
host_play() {
  "$build/host/vesk-host" --size 1080x1920 --locale en \
    --res "$out/res" --save "$play/save" --cache "$play/cache" "$@" >/dev/null
}
VESK_PLAY_STAGE=0,1 host_play --frames 200 --summary "$play/probe.json"
start=$(sed -n 's/^  "playStarts": \[\([0-9]*\).*/\1/p' "$play/probe.json")
"$build/tools/content/vesk-content" touch-script "$play/touch.txt" --demo 0 --start "$start" --miss 5,20,33
# Screenshots of the play: marks approaching, hits and holds with the HUD, the end of the stage, the
# clear or failed screen and the result screen after its count-up.
shots=""
for f in 100 300 500 860 960 1700; do shots="$shots --screenshot $((start + f)):$play/play-$f.png"; done
# shellcheck disable=SC2086
VESK_PLAY_STAGE=0,1 host_play --frames $((start + 1700)) --script "$play/touch.txt" --audio "$play/live.wav" \
  --summary "$play/live.json" $shots
VESK_PLAY_STAGE=0,1,replay host_play --frames 1100 --audio "$play/replay.wav" --summary "$play/replay.json"
result() { sed -n '/"plays": \[/{n;p}' "$1" | sed 's/"replay":[a-z]*,//; s/^ *//'; }
live=$(result "$play/live.json")
replay=$(result "$play/replay.json")
echo "live play:   $live"
echo "its replay:  $replay"
if [ -z "$live" ] || [ "$live" != "$replay" ]; then
  echo "demo: the replay did not give the result of the play" >&2
  exit 1
fi

# The scenery of demo stage 1, played untouched: gradients, a chart picture, every visualizer in
# turn, fog and flow items behind the route.
scenery=""
for f in 200 400 900 1400; do scenery="$scenery --screenshot $((start + f)):$play/scenery-$f.png"; done
# shellcheck disable=SC2086
VESK_PLAY_STAGE=1,1 host_play --frames $((start + 1400)) --summary "$play/scenery.json" $scenery
# The play shots ride avatar 1 (a model); avatar 0 is an effect.
VESK_PLAY_AVATAR=0 VESK_PLAY_STAGE=0,1 host_play --frames $((start + 100)) --summary "$play/avatar0.json" \
  --screenshot $((start + 100)):"$play/avatar0-100.png"

if [ "$offline" = 0 ]; then
  # The requests the server received, decrypted, into the summary.
  jq --slurpfile requests "$out/server-log.json" '. + {serverRequests: $requests[0]}' "$out/summary.json" \
    > "$out/summary.tmp" && mv "$out/summary.tmp" "$out/summary.json"
fi

echo "demo output: $out"
ls -l "$out"
