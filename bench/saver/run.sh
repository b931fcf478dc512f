#!/usr/bin/env bash
# The saver's speed and memory under a private Xvfb; prints the figures.
#   bench/saver/run.sh [RUNS] [hostile]   (hostile: only the hostile pictures)
# Measures the mural executable of MURAL_BUILD (default: build/), building it
# first; the benchmark itself is built in build-bench/saver/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${1:-10}
[ $# -gt 0 ] && shift
mural_build=${MURAL_BUILD:-$root/build}
bench_build=${SAVER_BENCH_BUILD:-$root/build-bench/saver}

[ -f "$mural_build/CMakeCache.txt" ] || cmake -S "$root" -B "$mural_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$mural_build" -j "$(nproc)" --target mural >/dev/null
cmake -S "$root/bench" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release -DMURAL_BENCH=saver \
  -DMURAL_EXE="$mural_build/mural" >/dev/null
cmake --build "$bench_build" -j "$(nproc)" >/dev/null
"$bench_build/saver_bench" "$runs" "$@"
