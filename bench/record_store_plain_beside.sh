#!/usr/bin/env bash
# Writes outside a batch, this build's store beside another build's, in one
# run: bench_record_store_plain is built against the other build's store
# (its build folder, configured as this one, with the store built), and the
# two run one after the other, round by round, so both see the same load.
# Prints each side's median seconds and writes a second, and the median of
# the rounds' ratios (ours over theirs: above 1, ours is faster).
#
#   bench/record_store_plain_beside.sh OTHER_BUILD [rounds] [folder]
#   (this build: build/ beside this script's folder, or FENWOLD_BUILD)
set -euo pipefail
here="$(cd -- "$(dirname -- "$(readlink -f -- "$0")")/.." && pwd)"
other="$(cd -- "${1:?the other build folder}" && pwd)"
rounds="${2:-5}"
folder="${3:-${TMPDIR:-/tmp}}"
ours="${FENWOLD_BUILD:-$here/build}/bench/bench_record_store_plain"
[ -x "$ours" ] || { echo "no $ours: build with -DFENWOLD_BENCH=ON" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
theirs="$work/bench_record_store_plain_other"
# The other build's sources are the folder above its build folder.
"${CXX:-c++}" -O2 -g -DNDEBUG -std=c++20 -I"$other/.." "$here/bench/record_store_plain.cpp" -o "$theirs" \
  "$other/store/libfenwold_store.a" "$other/platform/libfenwold_platform_ui.a" \
  "$other/platform/libfenwold_platform_sys.a" $(pkg-config --libs Qt6Widgets Qt6PrintSupport) -lpthread -ldl
for ((i = 0; i < rounds; ++i)); do
  echo "$("$ours" "$folder") $("$theirs" "$folder")"
done > "$work/times"
python3 - "$work/times" <<'PY'
import statistics, sys
rows = [tuple(map(float, line.split())) for line in open(sys.argv[1])]
ours, theirs = statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows)
ratio = statistics.median(r[1] / r[0] for r in rows)
print(f"write all outside a batch (index made), {len(rows)} rounds, medians:")
print(f"  this build   {ours:8.3f} s  {100000 / ours:8.0f} writes a second")
print(f"  other build  {theirs:8.3f} s  {100000 / theirs:8.0f} writes a second")
print(f"  this build's pace over the other's: {ratio:.2f}")
PY
