#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need: scripts/deps.sh [PRESET].
# The aarch64 preset also needs the cross toolchain, qemu-user and the arm64 packages of the same
# libraries (Debian multiarch); they are installed only when it is asked for. Idempotent: nothing is
# fetched when everything is already there.
set -euo pipefail
preset="${1:-default}"

packages=(
  g++ cmake ninja-build pkg-config git
  zlib1g-dev libminizip-dev libpng-dev libvorbisidec-dev libogg-dev libtinyxml2-dev
  libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  openjdk-17-jdk-headless
  libvorbis-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev nlohmann-json3-dev
  zip unzip vorbis-tools jq
  libfreetype-dev fonts-dejavu-core
  clang libclang-rt-dev llvm
  libssl-dev  # the reference of the cipher benchmark only
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

if [ "$preset" = "aarch64" ]; then
  packages+=(g++-aarch64-linux-gnu qemu-user)
  for p in zlib1g-dev libminizip-dev libpng-dev libvorbisidec-dev libogg-dev libtinyxml2-dev \
           libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0 libx11-dev openjdk-17-jdk-headless \
           libvorbis-dev libgtest-dev libgmock-dev libbenchmark-dev libfreetype-dev libssl-dev; do
    packages+=("$p:arm64")
  done
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "deps: adding the arm64 architecture"
    "${sudo_cmd[@]}" dpkg --add-architecture arm64
  fi
fi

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
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
