#!/usr/bin/env bash
# MURAL as a host screen saver's hack, under a private Xvfb; prints the figures.
#   bench/hack/run.sh [RUNS]
# Measures the mural executable of MURAL_BUILD (default: build/), building it
# first; the benchmark itself is built in build-bench/hack/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${1:-20}
mural_build=${MURAL_BUILD:-$root/build}
bench_build=${HACK_BENCH_BUILD:-$root/build-bench/hack}

[ -f "$mural_build/CMakeCache.txt" ] || cmake -S "$root" -B "$mural_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$mural_build" -j "$(nproc)" --target mural >/dev/null
cmake -S "$root/bench" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release -DMURAL_BENCH=hack \
  -DMURAL_EXE="$mural_build/mural" >/dev/null
cmake --build "$bench_build" -j "$(nproc)" >/dev/null
"$bench_build/hack_bench" "$runs"
