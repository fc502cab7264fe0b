#!/bin/sh
# IC3 modulo theories (mode 0) on n independent counters (x_i = 0
# initially, x_i' = x_i + 1, the property x_0 >= 0) for n = 10^3 .. 10^5
# state variables (Release build): the engine's own time per run and per
# thousand state variables. A step costs what the cube and the formula's
# cone touch, so the time per variable stays flat: a largest-size figure
# more than three times the smallest's fails the run, and so does any
# answer other than "holds". SIZES overrides the sizes, DRIVER a driver
# built elsewhere; LIMIT (default 600) bounds each run in seconds and
# z3's re-check of the invariant (at 10^5 variables z3 alone takes about a
# minute): a check z3 contradicts fails the run, one it could not finish
# in time shows as "timeout".
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/ic3-smt-bench}
limit=${LIMIT:-600}
sizes=${SIZES:-1000 10000 100000}
driver=${DRIVER:-}
if [ -z "$driver" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_TESTS=ON >/dev/null
  cmake --build "$build" --target zolv_ic3_smt_driver --parallel "${JOBS:-4}" >/dev/null
  driver=$(find "$build" -name zolv_ic3_smt_driver -type f | head -n 1)
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The engine's time only: the driver's z3 check of the invariant is not
# counted (it is skipped when z3 is absent).
printf '%8s %8s %10s %14s %8s\n' vars result secs ms_per_1000 check
first=""; last=""
for n in $sizes; do
  awk -v n="$n" 'BEGIN {
    for (i = 0; i < n; i++)
      printf "(declare-fun x%d () Int)(declare-fun x%d.next () Int)(define-fun s%d () Int (! x%d :next x%d.next))\n", i, i, i, i, i
    printf "(define-fun I () Bool (! (and"; for (i = 0; i < n; i++) printf " (= x%d 0)", i; print ") :init true))"
    printf "(define-fun T () Bool (! (and"; for (i = 0; i < n; i++) printf " (= x%d.next (+ x%d 1))", i, i; print ") :trans true))"
    print "(define-fun P () Bool (! (>= x0 0) :invar-property 0))"
  }' > "$tmp/c.smt2"
  if ! timeout "$((2 * limit + 60))" "$driver" -Z "$limit" "$tmp/c.smt2" > "$tmp/out" 2>"$tmp/err"; then
    echo "n=$n: no answer within ${limit}s" >&2; cat "$tmp/err" >&2; exit 1
  fi
  line=$(grep '^prop 0 ' "$tmp/out")
  result=$(echo "$line" | awk '{print $4}')
  secs=$(echo "$line" | awk '{for (i = 1; i < NF; i++) if ($i == "seconds") print $(i + 1)}')
  check=$(echo "$line" | awk '{for (i = 1; i < NF; i++) if ($i == "check") print $(i + 1)}')
  per=$(awk -v s="$secs" -v n="$n" 'BEGIN { printf "%.3f", 1e6 * s / n }')
  printf '%8s %8s %10.3f %14s %8s\n' "$n" "$result" "$secs" "$per" "$check"
  [ "$result" = holds ] || { echo "n=$n: $result instead of holds" >&2; exit 1; }
  [ "$check" != failed ] || { echo "n=$n: z3 does not confirm the invariant" >&2; exit 1; }
  [ -z "$first" ] && first=$per
  last=$per
done
awk -v a="$first" -v b="$last" 'BEGIN {
  r = a > 0 ? b / a : 0; printf "per-variable time, largest over smallest: %.2f\n", r; exit (r > 3) }'
