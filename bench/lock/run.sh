#!/usr/bin/env bash
# The screen lock's speed under a private Xvfb; prints the figures.
#   bench/lock/run.sh [RUNS]
# Measures the mural executable (and the mural-guard beside it) of
# MURAL_BUILD (default: build/), building them first; the benchmark itself is
# built in build-bench/lock/.
set -euo pipefail
runs=${1:-10}
source "$(dirname "$0")/../build.sh"
build_bench lock "${LOCK_BENCH_BUILD:-}" mural mural-guard
"$bench_build/lock_bench" "$runs"
