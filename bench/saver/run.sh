#!/usr/bin/env bash
# The saver's speed and memory under a private Xvfb; prints the figures.
#   bench/saver/run.sh [RUNS] [hostile]   (hostile: only the hostile pictures)
# Measures the mural executable of MURAL_BUILD (default: build/), building it
# first; the benchmark itself is built in build-bench/saver/.
set -euo pipefail
runs=${1:-10}
[ $# -gt 0 ] && shift
source "$(dirname "$0")/../build.sh"
build_bench saver "${SAVER_BENCH_BUILD:-}" mural
"$bench_build/saver_bench" "$runs" "$@"
