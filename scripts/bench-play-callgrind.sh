#!/usr/bin/env bash
# The instruction count of the play frames of bench_play (GameScene::Run only) under callgrind:
# prints the total and the count per frame. Needs a default build and valgrind.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" --toggle-collect='GameScene::Run()' \
  "$root/build/default/bench/bench_play" --benchmark_filter=PlayFrame2000Marks > "$out/log" 2>&1
total=$(callgrind_annotate "$out/cg.out" 2>/dev/null | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)
frames=$(sed -n 's/.*frames=\([0-9.k]*\).*/\1/p' "$out/log" | head -n 1)
echo "instructions in GameScene::Run: $total over 20000 play frames + loading frames ($frames reported)"
echo "per frame: $((total / 20000))"
