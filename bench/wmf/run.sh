#!/usr/bin/env bash
# The metafile benchmark: the player on 5,000 mixed records at 1920x1080 and on
# the largest sample in examples/, side by side with libwmf's wmf2gd drawing
# the same file at the same size; and 5,000 to 100,000 mixed records drawn
# in bands and in one band, the bands' processor time against one band's.
# Installs libwmf-bin (Debian) if missing.
#   bench/wmf/run.sh [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${1:-20}
build=${WMF_BENCH_BUILD:-$root/build-bench/wmf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! command -v wmf2gd >/dev/null; then
  echo "installing libwmf-bin for wmf2gd"
  sudo_=""; [ "$(id -u)" -ne 0 ] && sudo_=sudo
  $sudo_ apt-get install -y libwmf-bin >/dev/null
fi

cmake -S "$root/bench" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMURAL_BENCH=wmf >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

largest=$(ls -S "$root"/examples/*.wmf 2>/dev/null | head -n 1 || true)
QT_QPA_PLATFORM=offscreen "$build/wmf_bench" "$work/mixed.wmf" "$runs" ${largest:+"$largest"} \
  2>/dev/null | tee "$work/mural.txt"

# wmf2gd, the whole program per picture as it is used (it is single-threaded,
# so wall and processor time agree): median wall time.
time_wmf2gd() {
  local file=$1 label=$2 times=()
  # The same size as the player's picture of the file.
  local wh w h
  wh=$(grep -F "mural  $label " "$work/mural.txt" | head -n 1 | grep -oE '[0-9]+x[0-9]+' | head -n 1)
  w=${wh%x*} h=${wh#*x}
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    wmf2gd --maxwidth="$w" --maxheight="$h" --maxsize -o "$work/out.png" "$file" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  local size
  size=$(python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); print('%dx%d' % struct.unpack('>II', d[16:24]))" "$work/out.png" 2>/dev/null || echo "none")
  printf 'wmf2gd %-28s %11s %8.2f ms (median of %d)\n' "$label" "$size" "$(echo "$median / 1000" | bc -l)" "$runs"
}
time_wmf2gd "$work/mixed.wmf" "5000 mixed records"
[ -n "$largest" ] && time_wmf2gd "$largest" "$(basename "$largest")"
