# Sourced by a benchmark's run.sh. Sets `root` (the repository) and
# `mural_build` (MURAL_BUILD, default build/); build_bench then builds the
# program's TARGETs there, configured first if need be, and the benchmark
# NAME in BUILD_DIR (default build-bench/NAME/), and sets `bench_build`.
#   build_bench NAME BUILD_DIR TARGET...
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mural_build=${MURAL_BUILD:-$root/build}

build_bench() {
  local name=$1 dir=$2
  shift 2
  bench_build=${dir:-$root/build-bench/$name}
  [ -f "$mural_build/CMakeCache.txt" ] || cmake -S "$root" -B "$mural_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$mural_build" -j "$(nproc)" --target "$@" >/dev/null
  cmake -S "$root/bench" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release -DMURAL_BENCH="$name" \
    -DMURAL_EXE="$mural_build/mural" >/dev/null
  cmake --build "$bench_build" -j "$(nproc)" >/dev/null
}
