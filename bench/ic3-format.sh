#!/bin/sh
# Writes and reads annotated transition-system files of growing size (10^3
# to 10^6 and-nodes, generated), times our reader (which also writes the
# system again and compares it with the one read) against z3 parsing the
# same file, and runs the write/read benchmark kernels for the growth. A
# read-back that differs fails the run. Extra arguments go to the kernels.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/ic3-format-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_BENCH=ON -DQORVY_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_ic3_format --parallel "${JOBS:-4}" >/dev/null
tool="$build/bench/bench_ic3_format"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
z3=$(command -v z3 || true)
[ -n "$z3" ] && echo "peer: $($z3 --version)"
printf '%10s %12s %10s %10s %8s\n' nodes bytes ours_s z3_s ratio
for n in 1000 10000 100000 1000000; do
  latches=$("$tool" --emit "$n" "$tmp/ts.smt2")
  bytes=$(wc -c < "$tmp/ts.smt2")
  ours=$("$tool" --read "$tmp/ts.smt2" "$latches")
  if [ -n "$z3" ]; then
    # z3's user plus system time parsing the file (no check), at most
    # ${Z3_LIMIT:-120} seconds.
    if /usr/bin/time -f '%U %S' -o "$tmp/time" timeout "${Z3_LIMIT:-120}" "$z3" -smt2 "$tmp/ts.smt2" >/dev/null 2>&1; then
      theirs=$(awk '{print $1 + $2}' "$tmp/time")
      ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }')
    else
      theirs=">${Z3_LIMIT:-120}"; ratio=-
    fi
  else
    theirs=-; ratio=-
  fi
  printf '%10s %12s %10s %10s %8s\n' "$n" "$bytes" "$ours" "$theirs" "$ratio"
done
"$tool" --benchmark_min_time=0.2 "$@"
