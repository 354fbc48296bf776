#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan, UBSan) and fuzzes the targets.
#
#   scripts/fuzz.sh [SECONDS | --runs N] [TARGET...]
#
# Each target (all of fuzz/targets.cmake by default) runs for SECONDS (default
# 60) or for N executions, starting from its seeds, at most 8 at once. Logs, the
# grown corpora and whatever is found (crash-*, leak-*, timeout-*, oom-*) go to
# a folder under build/fuzz/runs/ that is printed at the start and the end.
# Exit status 1 when a target found something. A found input belongs, once the
# fault is fixed, in fuzz/regressions/TARGET/, where every test build replays it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

limit=(-max_total_time=60)
if [ $# -gt 0 ]; then
  case "$1" in
    --runs) limit=(-runs="$2"); shift 2 ;;
    --help|-h) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *[!0-9]*) ;;
    *) limit=(-max_total_time="$1"); shift ;;
  esac
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n 's/^vesk_fuzz_target(\([a-z0-9_]*\).*/\1/p' fuzz/targets.cmake)
fi
parallel=8

bash scripts/deps.sh
cmake --preset fuzz >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=("${t}_fuzz"); done
cmake --build --preset fuzz -j4 --target "${build_targets[@]}"

out="$PWD/build/fuzz/runs/$(date -u +%Y%m%d-%H%M%S)"
mkdir -p "$out"
echo "fuzz: output in $out"
# The targets write their inputs to scratch files: keep those in memory.
scratch=$(mktemp -d "${XDG_RUNTIME_DIR:-/dev/shm}/vesk-fuzz.XXXXXX" 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT

run_one() {
  local t=$1
  local dir="$out/$t"
  mkdir -p "$dir/corpus" "$dir/found"
  # Reproducible: a fixed seed; the targets' own stdout is dropped; an input that runs a
  # minute is a finding (timeout-*), not a stall of the whole run.
  (cd "$dir" && TMPDIR="$scratch" ASAN_OPTIONS=detect_leaks=1 \
     "$root/build/fuzz/fuzz/${t}_fuzz" "${limit[@]}" -seed=1 -print_final_stats=1 \
       -close_fd_mask=1 -malloc_limit_mb=512 -timeout=60 -artifact_prefix="$dir/found/" \
       "$dir/corpus" "$root/fuzz/seeds/$t" > "$dir/log.txt" 2>&1) || true
}

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_one "$t" &
done
wait

status=0
printf '%-16s %12s %8s %8s  %s\n' target executions cov ft found
for t in "${targets[@]}"; do
  log="$out/$t/log.txt"
  # A target that died on its seeds has no statistics: show "?".
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1) || true
  cov=$(grep -aoE 'cov: [0-9]+' "$log" | tail -n 1 | cut -d' ' -f2) || true
  ft=$(grep -aoE 'ft: [0-9]+' "$log" | tail -n 1 | cut -d' ' -f2) || true
  found=$(ls "$out/$t/found" 2>/dev/null | tr '\n' ' ') || true
  [ -n "$found" ] && status=1
  printf '%-16s %12s %8s %8s  %s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${found:-none}"
done
echo "fuzz: output in $out"
exit $status
