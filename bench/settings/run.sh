#!/usr/bin/env bash
# The setup dialog's OK: the time of one save of five changed keys (median
# of RUNS, default 200) and the system calls it makes, counted with strace
# (which it installs with apt when missing).
#   bench/settings/run.sh [RUNS]
# The benchmark is built from the program's settings sources in
# build-bench/settings/; the scratch folder is under /tmp, so its file
# system is the one measured.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${1:-200}
bench_build=${SETTINGS_BENCH_BUILD:-$root/build-bench/settings}

if ! command -v strace >/dev/null; then
  echo "installing strace" >&2
  sudo_=""; [ "$(id -u)" -ne 0 ] && sudo_=sudo
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get -o DPkg::Lock::Timeout=300 install -y -q strace >/dev/null
fi
cmake -S "$root/bench" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release -DMURAL_BENCH=settings >/dev/null
cmake --build "$bench_build" -j "$(nproc)" >/dev/null

"$bench_build/save_bench" "$runs"
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
strace -o "$trace" "$bench_build/save_bench" --one
echo "the system calls of one save:"
awk '/MURAL-SAVE-BEGIN/ { on = 1; next } /MURAL-SAVE-END/ { on = 0 } on { sub(/\(.*/, ""); print }' "$trace" |
  sort | uniq -c | sort -rn | awk '{ total += $1; print } END { printf "%7d in all\n", total }'
