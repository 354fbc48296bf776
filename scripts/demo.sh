#!/usr/bin/env bash
# Builds the library, the reference host and the content builder, starts the loopback
# game server, writes the demo content set (the game's and the server's) into the
# output folder, and plays the road of a first start on an empty save directory,
# headless: the start request reaches the server, the pack updater writes the version
# file, the boot hands over to the title; a touch leads to the hub (its friend-reward
# window closed with a touch), stage 0 is picked on the route, mode select's EASY tab
# starts the play, the play is touched from a script made from the chart, the result
# sends the stage-clear report and leads back to the hub. The touch script
# (scripts/road/*.txt around the play's touches) waits for the scenes, menus and
# windows the library reports, so its frames do not depend on how long a step took.
# Leaves a screenshot of each screen (road/), the audio capture of the whole run, the
# save directory and a JSON summary (with every request the server received, decrypted:
# "serverRequests") in one output folder and prints where. Then the play scene's harness
# path: a play of stage 0 and its replay, which must agree, and the scenery of stage 1.
#   scripts/demo.sh [--window] [--offline]   (--window: an X11 window to play the road with
#   the mouse; --offline: no server, the earlier fixed run from the offline seeds: title,
#   hub, back key, suspend and resume)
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
  # The loopback game server on a free port of 127.0.0.1; it stops by itself after its lifetime at the
  # latest (an hour for a person at the window).
  mkdir -p "$out/server"
  lifetime=300
  [ "$window" = 1 ] && lifetime=3600
  bash "$root/scripts/test-server.sh" "$out/server" --log "$out/server-log.json" --port 0 \
    --port-file "$out/server.port" --lifetime "$lifetime" > "$out/server.out" 2>&1 &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 200); do [ -s "$out/server.port" ] && break; sleep 0.05; done
  port=$(tr -d '[:space:]' < "$out/server.port")
  "$build/tools/content/vesk-content" demo "$out/res" --server "$out/server" \
    --server-url "http://127.0.0.1:$port/"
fi

if [ "$window" = 1 ]; then
  # Half the phone's pixels, so that the window fits a desktop; the left button is the finger. The server
  # stops when the window closes.
  "$build/host/vesk-host" --window --size 540x960 --res "$out/res" --save "$out/save" --cache "$out/cache" \
    --summary "$out/summary.json"
  exit
fi

if [ "$offline" = 1 ]; then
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
else
  # The road: its touch script around the play's touches, generated from the chart of demo stage 0 (marks
  # 5, 20 and 33 left untouched). The run ends with the script's last line (back in the hub).
  "$build/tools/content/vesk-content" touch-script "$out/play-touches.txt" --demo 0 --start play --miss 5,20,33
  cat "$root/scripts/road/to-play.txt" "$out/play-touches.txt" "$root/scripts/road/from-play.txt" > "$out/touch.txt"
  mkdir -p "$out/road"
  (cd "$out" && "$build/host/vesk-host" --frames 6000 --until-script-done --size 1080x1920 --locale en \
    --res res --save save --cache cache --script touch.txt \
    --screenshot 1:frame-0001.png --screenshot 6:frame-0006.png --screenshot 12:frame-0012.png \
    --boot-times --audio audio.wav --summary summary.json)
  if [ ! -f "$out/road/back-in-hub.png" ]; then
    echo "demo: the road did not get back to the hub (see \"states\" in $out/summary.json)" >&2
    exit 1
  fi
  echo "road:        $(jq -c '[.states[] | "\(.state)@\(.frame)"]' "$out/summary.json")"
  echo "its play:    $(jq -c '.plays[0]' "$out/summary.json")"
fi

# The play scene, through the host's harness path (VESK_PLAY_STAGE, see the README): stage 0 on NORMAL,
# played with a touch script generated from its chart (marks 5, 20 and 33 left untouched), then its
# replay. The scripts count their frames from the play's start ("wait play").
play="$out/play"
mkdir -p "$play/save" "$play/cache"
"$build/tools/content/vesk-content" seed-offline "$play/save" "$play/save/host_preferences.xml"
host_play() {
  (cd "$out" && "$build/host/vesk-host" --size 1080x1920 --locale en \
    --res "$out/res" --save "$play/save" --cache "$play/cache" "$@" >/dev/null)
}
"$build/tools/content/vesk-content" touch-script "$play/touch.txt" --demo 0 --start play --miss 5,20,33
# Screenshots of the play: marks approaching, hits and holds with the HUD, the end of the stage, the
# clear or failed screen and the result screen after its count-up.
for f in 100 300 500 860 960 1700; do echo "$f shot play/play-$f.png"; done >> "$play/touch.txt"
VESK_PLAY_STAGE=0,1 host_play --frames 4000 --until-script-done --script "$play/touch.txt" \
  --audio "$play/live.wav" --summary "$play/live.json"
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
{
  echo "wait play"
  for f in 200 400 900 1400; do echo "$f shot play/scenery-$f.png"; done
} > "$play/scenery.txt"
VESK_PLAY_STAGE=1,1 host_play --frames 4000 --until-script-done --script "$play/scenery.txt" \
  --summary "$play/scenery.json"

# The staff roll of demo stage 2, played untouched with a save of its own whose route runs through
# stages 0, 1 and 2: the staff names beside the marks and the discs of the visited stages.
mkdir -p "$play/staffroll-save" "$play/staffroll-cache"
"$build/tools/content/vesk-content" seed-offline "$play/staffroll-save" \
  "$play/staffroll-save/host_preferences.xml" --route 0,1,2
{
  echo "wait play"
  for f in 180 300 450; do echo "$f shot play/staffroll-$f.png"; done
} > "$play/staffroll.txt"
(cd "$out" && VESK_PLAY_STAGE=2,1 "$build/host/vesk-host" --size 1080x1920 --locale en --res "$out/res" \
  --save "$play/staffroll-save" --cache "$play/staffroll-cache" --frames 4000 --until-script-done \
  --script "$play/staffroll.txt" --summary "$play/staffroll.json" >/dev/null)
# The play shots ride avatar 1 (a model); avatar 0 is an effect.
printf 'wait play\n100 shot play/avatar0-100.png\n' > "$play/avatar0.txt"
VESK_PLAY_AVATAR=0 VESK_PLAY_STAGE=0,1 host_play --frames 4000 --until-script-done --script "$play/avatar0.txt" \
  --summary "$play/avatar0.json"

if [ "$offline" = 0 ]; then
  # The requests the server received, decrypted, into the summary.
  jq --slurpfile requests "$out/server-log.json" '. + {serverRequests: $requests[0]}' "$out/summary.json" \
    > "$out/summary.tmp" && mv "$out/summary.tmp" "$out/summary.json"
fi

echo "demo output: $out"
ls -l "$out"
