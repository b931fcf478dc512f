#!/usr/bin/env bash
# How close the player comes to reference drawings of metafiles written by
# real programs: each DIR/NAME is drawn by mural-render (on white, at its own
# size) and compared with REFDIR/NAME.png by wmf_compare (both on white,
# shrunk to 96x96 with a box filter, mean absolute RGB difference). Prints the
# median difference, how many files are within 12, the slowest drawing (the
# whole mural-render process) and the 20 worst files.
#   bench/wmf/realworld.sh DIR REFDIR [OUTDIR]
# OUTDIR keeps the drawings (a temporary folder otherwise); MURAL_RENDER_OPTIONS
# are passed to mural-render (say "--background transparent").
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 DIR REFDIR [OUTDIR]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
dir=$1 refdir=$2
build=${MURAL_BUILD:-$root/build}
bench=${WMF_BENCH_BUILD:-$root/build-bench/wmf}
if [ $# -ge 3 ]; then out=$3; mkdir -p "$out"; else out=$(mktemp -d); trap 'rm -rf "$out"' EXIT; fi

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target mural-render >/dev/null
cmake -S "$root/bench" -B "$bench" -DCMAKE_BUILD_TYPE=Release -DMURAL_BENCH=wmf >/dev/null
cmake --build "$bench" -j "$(nproc)" --target wmf_compare >/dev/null

results=$out/results.tsv
: >"$results"
for file in "$dir"/*; do
  [ -f "$file" ] || continue
  name=$(basename "$file")
  ref=$refdir/$name.png
  # A reference that is missing or unreadable (its renderer refused the file)
  # says nothing.
  "$bench/wmf_compare" "$ref" "$ref" >/dev/null 2>&1 || { echo "no usable reference: $name"; continue; }
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  if "$build/mural-render" ${MURAL_RENDER_OPTIONS:-} "$file" "$out/$name.png" 2>"$out/$name.err"; then
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    score=$("$bench/wmf_compare" "$ref" "$out/$name.png" 2>/dev/null || echo 255)
  else
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    score=255
  fi
  printf '%s\t%s\t%s\n' "$score" "$ms" "$name" >>"$results"
done

count=$(wc -l <"$results")
[ "$count" -gt 0 ] || { echo "no metafile in $dir has a reference in $refdir" >&2; exit 1; }
sort -n -k1,1 "$results" | awk -F'\t' -v n="$count" '
  { score[NR] = $1; if ($1 <= 12) within++; if ($2 > slowest) { slowest = $2; slow = $3 } }
  END {
    median = n % 2 ? score[(n + 1) / 2] : (score[n / 2] + score[n / 2 + 1]) / 2
    printf "files %d  median difference %.2f  within 12: %d (%.0f%%)\n", n, median, within, 100 * within / n
    printf "slowest: %s, %d ms\n", slow, slowest
  }'
echo "worst 20 (difference, ms, file):"
sort -rn -k1,1 "$results" | head -n 20 | awk -F'\t' '{ printf "  %7.2f %6d  %s\n", $1, $2, $3 }'
