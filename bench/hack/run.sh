#!/usr/bin/env bash
# MURAL as a host screen saver's hack, under a private Xvfb; prints the figures.
#   bench/hack/run.sh [RUNS]
# Measures the mural executable of MURAL_BUILD (default: build/), building it
# first; the benchmark itself is built in build-bench/hack/.
set -euo pipefail
runs=${1:-20}
source "$(dirname "$0")/../build.sh"
build_bench hack "${HACK_BENCH_BUILD:-}" mural
"$bench_build/hack_bench" "$runs"
