#!/usr/bin/env bash
# Builds the library, the reference host and the content builder, writes the demo
# content set and the offline seeds into the output folder, and runs libvesk.so the
# way a phone would, headless: start-up, "Connecting...", the boot with its bar, the
# hand-over to the title scene, 600 host frames (599 drawn) of 16/17/17 ms with
# touches (the one at frame 120 leads from the title into the menu scene), a back key
# (back to the title), a suspend and resume, then tear-down. Leaves screenshots, the
# audio capture, the save directory and a JSON summary in one output folder and
# prints where.
#   scripts/demo.sh [--window]   (--window: an X11 window to use with the mouse)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target vesk vesk-host vesk-content vesk-oggsynth

build="$root/build/default"
out="${VESK_DEMO_OUT:-$root/out/demo-$(date +%Y%m%d-%H%M%S)}"
mkdir -p "$out/save" "$out/cache"
"$build/tools/content/vesk-content" demo "$out/res"
"$build/tools/content/vesk-content" seed-offline "$out/save" "$out/save/host_preferences.xml"

if [ "${1:-}" = "--window" ]; then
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
VESK_PLAY_STAGE=0,1 host_play --frames 1100 --script "$play/touch.txt" --audio "$play/live.wav" \
  --summary "$play/live.json"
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

echo "demo output: $out"
ls -l "$out"
