#!/usr/bin/env bash
# The screen lock's speed under a private Xvfb; prints the figures.
#   bench/lock/run.sh [RUNS]
# Measures the mural executable (and the mural-guard beside it) of
# MURAL_BUILD (default: build/), building them first; the benchmark itself is
# built in build-bench/lock/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${1:-10}
mural_build=${MURAL_BUILD:-$root/build}
bench_build=${LOCK_BENCH_BUILD:-$root/build-bench/lock}

[ -f "$mural_build/CMakeCache.txt" ] || cmake -S "$root" -B "$mural_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$mural_build" -j "$(nproc)" --target mural mural-guard >/dev/null
cmake -S "$root/bench" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release -DMURAL_BENCH=lock \
  -DMURAL_EXE="$mural_build/mural" >/dev/null
cmake --build "$bench_build" -j "$(nproc)" >/dev/null
"$bench_build/lock_bench" "$runs"
