#!/usr/bin/env bash
# Rebuilds fuzz/seeds/ with the content writers of a default build
# (cmake --preset default && cmake --build --preset default). The seeds are
# committed; run this only when a format changes.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bin=build/default/tools
content=$bin/content/vesk-content
synth=$bin/oggsynth/vesk-oggsynth
password=$(sed -n 's/^password *= *//p' config/deployment.ini | head -n 1)
seeds=fuzz/seeds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only the folders made here are rebuilt; the seeds of the other targets were written once by their
# formats' writers and stay as they are.
for d in zip pack romread messages option_preset settings xml_reply preferences vorbis content_dump \
         model motion model_dump; do
  rm -rf "${seeds:?}/$d"
  mkdir -p "$seeds/$d"
done

# A small tree of files for the archives.
mkdir -p "$work/tree/Dir"
printf 'first entry\n' > "$work/tree/a.txt"
printf 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n' > "$work/tree/Dir/b.txt"
: > "$work/tree/empty.dat"

$content zip "$work/tree" "$seeds/zip/own_plain.zip"
$content zip --encrypt "$work/tree" "$seeds/zip/own_encrypted.zip"
(cd "$work/tree" && zip -q -X -r "$OLDPWD/$seeds/zip/infozip_deflated.zip" .)
(cd "$work/tree" && zip -q -X -0 -P "$password" "$OLDPWD/$seeds/zip/infozip_encrypted_stored.zip" a.txt Dir/b.txt)

$content pack "$work/tree" "$seeds/pack/tree.pak"

printf 'Hello\nA second text\n\n' > "$work/texts.txt"
$content messages "$seeds/messages/two_texts.dat" "$work/texts.txt"

printf -- '- 3 -3 2 0 0 0 30 0 50 3 0\nSH-01 1 0 0 5 0 0 20 1 40 3 2\n' > "$work/records.txt"
$content option-preset "$seeds/option_preset/option_default.dat" "$work/records.txt"

printf '; settings\n[server]\nserverUrl = http://127.0.0.1/a?b=c:d\ntitle = " two words "\n[other]\nk: v # note\n' \
  > "$seeds/settings/setting.cfg"
printf '[version]\nversion = 12\n' > "$seeds/settings/version.cfg"

printf '<?xml version="1.0"?><reply><status>0</status><list><item id="1">a</item><item id="2">b</item></list></reply>' \
  > "$seeds/xml_reply/reply.xml"

# Stage-clear replies: ranked with a mission, unranked, an error code.
rm -rf "${seeds:?}/stage_clear_reply"
mkdir -p "$seeds/stage_clear_reply"
printf '<?xml version="1.0"?><r><code>0</code><ranking><before>120</before><after>95</after></ranking><mission>m1</mission></r>' \
  > "$seeds/stage_clear_reply/ranked.xml"
printf '<r><code>0</code><ranking><after>0</after></ranking></r>' > "$seeds/stage_clear_reply/unranked.xml"
printf '<r><code>12</code><message><ja>x</ja><en>maintenance</en></message></r>' > "$seeds/stage_clear_reply/error.xml"

$content preferences "$seeds/preferences/prefs.xml" OPTION=1 COUNT=3 NAME=player

$synth --samples 4410 --rate 22050 --channels 1 --tone 440 --quality 0 "$seeds/vorbis/mono.ogg"
$synth --samples 2205 --rate 11025 --channels 2 --tone 300 --clicks 240 --quality 0 "$seeds/vorbis/stereo.ogg"
mkdir -p "$seeds/sound_dump"
cp "$seeds/vorbis/mono.ogg" "$seeds/vorbis/stereo.ogg" "$seeds/sound_dump/"

# Romread takes any bytes; the data files of the other readers serve.
cp "$seeds/messages/two_texts.dat" "$seeds/option_preset/option_default.dat" "$seeds/romread/"

# The dump target: one byte naming the format (its order in the target), then the file.
i=0
for f in pack/tree.pak zip/own_encrypted.zip messages/two_texts.dat option_preset/option_default.dat \
         settings/setting.cfg preferences/prefs.xml; do
  { printf "\\x$(printf %02x $i)"; cat "$seeds/$f"; } > "$seeds/content_dump/$i-$(basename "$f")"
  i=$((i + 1))
done
for k in cube arm ring; do $content model "$seeds/model/$k.vkmo" $k; done
for k in wave spin; do $content motion "$seeds/motion/$k.vksc" $k; done
cp "$seeds/model/arm.vkmo" "$seeds/model/cube.vkmo" "$seeds/motion/wave.vksc" "$seeds/model_dump/"
# The avatar target: the model's length (u32 big-endian), the model, then its motion (none for the cube).
rm -rf "${seeds:?}/avatar"
mkdir -p "$seeds/avatar"
avatar_seed() {
  local n
  n=$(stat -c %s "$2")
  { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((n >> 24 & 255)) $((n >> 16 & 255)) $((n >> 8 & 255)) $((n & 255)))"
    cat "$2" ${3:+"$3"}; } > "$seeds/avatar/$1.bin"
}
avatar_seed arm_wave "$seeds/model/arm.vkmo" "$seeds/motion/wave.vksc"
avatar_seed ring_spin "$seeds/model/ring.vkmo" "$seeds/motion/spin.vksc"
avatar_seed cube_still "$seeds/model/cube.vkmo"

# The query cipher: hex of queries encrypted under the deployment key and IV, zero-filled to whole blocks
# (OpenSSL's command, an implementation independent of ours). Base64: texts of the standard alphabet.
rm -rf "${seeds:?}/query_cipher" "${seeds:?}/base64"
mkdir -p "$seeds/query_cipher" "$seeds/base64"
key=$(sed -n '/^\[cipher\]/,/^\[/s/^key *= *//p' config/deployment.ini | head -n 1 | tr -d '\n' | od -An -tx1 | tr -d ' \n')
iv=$(sed -n '/^\[cipher\]/,/^\[/s/^iv *= *//p' config/deployment.ini | head -n 1 | tr -d '\n' | od -An -tx1 | tr -d ' \n')
tag=$(sed -n '/^\[cipher\]/,/^\[/s/^query_tag *= *//p' config/deployment.ini | head -n 1)
encrypt_query() {
  local n=${#1}
  { printf '%s' "$1"; head -c $(( (16 - n % 16) % 16 )) /dev/zero; } |
    openssl enc -aes-256-cbc -K "$key" -iv "$iv" -nopad | od -An -tx1 | tr -d ' \n'
}
encrypt_query "os=android&os_ver=13&tid=020000000000&vid=1&sid=2&ver=2.1.0&lang=en$tag" > "$seeds/query_cipher/start_query.hex"
encrypt_query "0123456789abcdef" > "$seeds/query_cipher/one_block.hex"
encrypt_query '{"avatar":["0","3"],"stage":{"2":"1","5":"0"}}' > "$seeds/query_cipher/sync_body.hex"
printf 'Zm9vYmFy' > "$seeds/base64/foobar.txt"
printf 'Zm9vYg==' > "$seeds/base64/padded.txt"
base64 -w0 "$seeds/messages/two_texts.dat" > "$seeds/base64/message_table.txt"
# Replays of a demo chart (every mark kind, merry-go-rounds with sub-records): the checks (first byte even)
# and the dump (odd).
rm -rf "${seeds:?}/replay"
mkdir -p "$seeds/replay"
$content demo "$work/demo" --oggsynth "$synth" > /dev/null
unzip -q -p -P "$password" "$work/demo/demo1.zip" demo1_normal.dat > "$work/demo1_normal.dat"
$content replay "$work/perfect.dat" "$work/demo1_normal.dat"
$content replay "$work/late.dat" "$work/demo1_normal.dat" --rank 19 --offset 40 --item 1 --mark-offset 5
for f in perfect late; do
  { printf '\x00'; cat "$work/$f.dat"; } > "$seeds/replay/check-$f.bin"
  { printf '\x01'; cat "$work/$f.dat"; } > "$seeds/replay/dump-$f.bin"
done

# Replies as the web-request client receives them, and download URLs.
rm -rf "${seeds:?}/transport_reply" "${seeds:?}/download_name"
mkdir -p "$seeds/transport_reply" "$seeds/download_name"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<response><code>0</code><sid>ab12</sid><my_coin>30</my_coin></response>\n' \
  > "$seeds/transport_reply/start.xml"
printf '<r><code/></r>' > "$seeds/transport_reply/empty_code.xml"
printf '<r><code>99999999999</code><ranking><before>3</before><after>1</after></ranking></r>' \
  > "$seeds/transport_reply/big_code.xml"
printf 'http://127.0.0.1:18080/files/music/set1/song1.ogg?v=2#top' > "$seeds/download_name/music.txt"
printf 'http://127.0.0.1:18080/files/../save.bin' > "$seeds/download_name/parent.txt"
printf 'stage01.zip' > "$seeds/download_name/bare.txt"

du -sh "$seeds"
