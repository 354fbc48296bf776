#!/usr/bin/env bash
# Builds and runs every test: scripts/test.sh [default|asan|tsan|aarch64]
# aarch64 cross-builds for 64-bit Arm and runs the tests under qemu-aarch64 (all but those that start a JVM).
set -euo pipefail
preset="${1:-default}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh "$preset"

jobs="$(nproc)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs" --timeout 600
