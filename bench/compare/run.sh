#!/usr/bin/env bash
# MURAL side by side with feh, nsxiv and the strip floor (a plain Xlib
# program that puts the bitmap strip by strip as it reads it: the least
# start to pixels can be), taking turns run by run, and with libwmf's wmf2gd
# (metafiles), under a private Xvfb 1920x1080 and then 3840x2160 (the
# pictures alone); prints a table for each.
#   bench/compare/run.sh [RUNS]      (default 15; medians)
# COMPARE_PICTURES_ONLY=1 measures the single pictures alone (start, memory,
# exit), COMPARE_SETUP_ONLY=1 the setup dialog alone (at 1920x1080), for a
# quick look.
# COMPARE_MURAL_B=PATH measures a second build of mural beside the first on
# them (before and after a change, in one run).
# Installs feh, nsxiv, libwmf-bin and libxtst-dev (the driver presses keys
# through XTEST) with apt when missing. Measures the
# mural executable (and mural-render, when the build has it) of MURAL_BUILD
# (default: build/), building them first; the driver is built in
# build-bench/compare/. The metafiles are the samples in examples/ and
# generated files of 1,000 to 100,000 mixed records; then bench/wmf/versus.py
# puts mural-render beside wmf2gd again on each sample file and over a whole
# folder of metafiles from other programs: COMPARE_WMF_FOLDER (default
# tests/data/wmf-realworld; the shared real-world set is far larger).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${1:-15}
mural_build=${MURAL_BUILD:-$root/build}
bench_build=${COMPARE_BENCH_BUILD:-$root/build-bench/compare}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

missing=()
for tool in feh nsxiv wmf2gd; do command -v "$tool" >/dev/null || missing+=("$tool"); done
pkg-config --exists xtst || missing+=(xtst)
if [ ${#missing[@]} -gt 0 ]; then
  packages=()
  for tool in "${missing[@]}"; do
    case $tool in wmf2gd) packages+=(libwmf-bin) ;; xtst) packages+=(libxtst-dev) ;; *) packages+=("$tool") ;; esac
  done
  echo "installing ${packages[*]}" >&2
  sudo_=""; [ "$(id -u)" -ne 0 ] && sudo_=sudo
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get -o DPkg::Lock::Timeout=300 install -y -q "${packages[@]}" >/dev/null
fi

[ -f "$mural_build/CMakeCache.txt" ] || cmake -S "$root" -B "$mural_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(mural)
render=""
if cmake --build "$mural_build" --target help | grep 'mural-render' >/dev/null; then targets+=(mural-render); render=$mural_build/mural-render; fi
cmake --build "$mural_build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
cmake -S "$root/bench" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release -DMURAL_BENCH=compare >/dev/null
cmake --build "$bench_build" -j "$(nproc)" >/dev/null

metafile_args=()
if [ -n "$render" ]; then
  metafile_args=("$render" "$(command -v wmf2gd)")
  for f in "$root"/examples/*.wmf; do [ -f "$f" ] && metafile_args+=("$f"); done
else
  echo "no mural-render in $mural_build: metafiles not measured" >&2
fi
"$bench_build/compare_bench" "$runs" "$mural_build/mural" "$(command -v feh)" "$(command -v nsxiv)" "$work" \
  "${metafile_args[@]}"
[ -n "${COMPARE_SETUP_ONLY:-}" ] && exit 0
echo
COMPARE_SCREEN=3840x2160 COMPARE_PICTURES_ONLY=1 \
  "$bench_build/compare_bench" "$runs" "$mural_build/mural" "$(command -v feh)" "$(command -v nsxiv)" "$work"
if [ -n "$render" ]; then
  echo
  echo "mural-render against wmf2gd, each at mural-render's default size:"
  python3 "$root/bench/wmf/versus.py" --runs="$runs" "$render" "$root"/examples/*.wmf
  echo
  python3 "$root/bench/wmf/versus.py" --runs="$runs" "$render" "${COMPARE_WMF_FOLDER:-$root/tests/data/wmf-realworld}"
fi
