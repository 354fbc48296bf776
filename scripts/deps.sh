#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need. Idempotent:
# nothing is fetched when everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git
  zlib1g-dev libminizip-dev libpng-dev libvorbisidec-dev libogg-dev libtinyxml2-dev
  libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  openjdk-17-jdk-headless
  libvorbis-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zip unzip vorbis-tools
  clang libclang-rt-dev llvm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
