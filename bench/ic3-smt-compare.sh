#!/bin/sh
# IC3 modulo theories (mode 0) against z3's Horn engine on the arithmetic
# fixtures of tests/unit/zolv/ic3/data (Release build), each file in one
# run with a ${LIMIT:-60}-second limit; every invariant and trace is checked
# by z3 and a wrong or unconfirmed answer fails the run. The peer gets the
# one-relation Horn form of each property (z3 -T:LIMIT). Per file: verdict,
# frames, time, and where the engine's time went (preimages, interpolation,
# back-end queries); per configuration: solved count, PAR-2 and the ratio
# to z3. Mode 1 (implicit abstraction) is not built yet, nor the Horn
# reader that would bring the lra-ts and lia-lin files of the shared data:
# neither has a column.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/ic3-smt-bench}
limit=${LIMIT:-60}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_TESTS=ON >/dev/null
cmake --build "$build" --target zolv_ic3_smt_driver --parallel "${JOBS:-4}" >/dev/null
driver=$(find "$build" -name zolv_ic3_smt_driver -type f | head -n 1)
z3=$(command -v z3 || true)
[ -n "$z3" ] || { echo "z3 not found: nothing to compare with" >&2; exit 1; }
echo "peer: $($z3 --version)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%-24s %4s %-9s %6s %8s %8s %8s %8s | %-8s %8s\n' file prop ours frames secs preimg itp solve z3 z3_secs
ours_solved=0; z3_solved=0; ours_par2=0; z3_par2=0; wrong=0
for f in "$root"/tests/unit/zolv/ic3/data/*.smt2; do
  grep -q ':invar-property' "$f" || continue
  name=$(basename "$f")
  rm -rf "$tmp/h"; mkdir "$tmp/h"
  if ! timeout "$limit" "$driver" -H "$tmp/h" "$f" >"$tmp/out" 2>"$tmp/err"; then
    echo "$name: no answer within ${limit}s or error: $(cat "$tmp/err")"
  fi
  for h in "$tmp"/h/*.smt2; do
    p=$(basename "$h" .smt2)
    line=$(grep "^prop $p " "$tmp/out" || true)
    res=$(echo "$line" | awk '{print $4}'); fr=$(echo "$line" | awk '{print $6}')
    secs=$(echo "$line" | awk '{print $8}'); chk=$(echo "$line" | awk '{print $10}')
    pre=$(echo "$line" | awk '{print $12}'); itp=$(echo "$line" | awk '{print $14}'); sol=$(echo "$line" | awk '{print $16}')
    t0=$(date +%s.%N)
    zr=$("$z3" -T:"$limit" "$h" 2>&1 | head -n 1 || true)
    zt=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')
    case "$zr" in sat) zv=holds ;; unsat) zv=violated ;; *) zv=unknown ;; esac
    if [ "$res" = holds ] || [ "$res" = violated ]; then
      if [ "$chk" != ok ]; then echo "WRONG: $name prop $p: answer not confirmed by z3 ($chk)"; wrong=1; fi
      if [ "$zv" != unknown ] && [ "$zv" != "$res" ]; then echo "WRONG: $name prop $p: $res, z3 says $zv"; wrong=1; fi
      ours_solved=$((ours_solved + 1))
      ours_par2=$(awk -v a="$ours_par2" -v b="$secs" 'BEGIN { print a + b }')
    else
      res=unknown; ours_par2=$(awk -v a="$ours_par2" -v l="$limit" 'BEGIN { print a + 2 * l }')
    fi
    if [ "$zv" != unknown ]; then
      z3_solved=$((z3_solved + 1)); z3_par2=$(awk -v a="$z3_par2" -v b="$zt" 'BEGIN { print a + b }')
    else
      z3_par2=$(awk -v a="$z3_par2" -v l="$limit" 'BEGIN { print a + 2 * l }')
    fi
    printf '%-24s %4s %-9s %6s %8s %8s %8s %8s | %-8s %8s\n' "$name" "$p" "$res" "${fr:--}" "${secs:--}" \
      "${pre:--}" "${itp:--}" "${sol:--}" "$zv" "$zt"
  done
done
echo "mode 0: solved $ours_solved, PAR-2 $ours_par2"
echo "z3 horn: solved $z3_solved, PAR-2 $z3_par2"
awk -v a="$ours_par2" -v b="$z3_par2" 'BEGIN { if (b > 0) printf "PAR-2 ratio (mode 0 / z3): %.3f\n", a / b }'
exit $wrong
