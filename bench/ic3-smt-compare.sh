#!/bin/sh
# IC3 modulo theories (mode 0), IC3 with implicit predicate abstraction
# (mode 1) and CTIGAR (mode 5) against z3's Horn engine on the annotated fixtures of
# tests/unit/zolv/ic3/data (Release build), each file and mode in one run
# with a ${LIMIT:-60}-second limit; every invariant and trace is checked by
# z3 and a wrong or unconfirmed answer fails the run. The peer gets the
# one-relation Horn form of each property (z3 -T:LIMIT). Per file and
# mode: verdict, frames, time, where the engine's time went (preimages,
# interpolation, back-end queries; for modes 1 and 5 refinements,
# predicates and refinement time); per mode: solved count, PAR-2 and the ratios to z3 and
# to mode 0. The Horn files of the shared data (lra-ts, lia-lin) are
# compared by bench/chc-compare.sh (its mode-1 row). Then parameter
# synthesis on data/param (below).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/ic3-smt-bench}
limit=${LIMIT:-60}
modes=${MODES:-0 1 5}
# DRIVER names a driver built elsewhere (a smoke run on another build).
driver=${DRIVER:-}
if [ -z "$driver" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_TESTS=ON >/dev/null
  cmake --build "$build" --target zolv_ic3_smt_driver --parallel "${JOBS:-4}" >/dev/null
  driver=$(find "$build" -name zolv_ic3_smt_driver -type f | head -n 1)
fi
z3=$(command -v z3 || true)
[ -n "$z3" ] || { echo "z3 not found: nothing to compare with" >&2; exit 1; }
echo "peer: $($z3 --version)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%-22s %4s %4s %-9s %6s %8s %8s %8s %8s %5s %5s %8s | %-8s %8s\n' file prop mode ours frames secs preimg itp solve \
  refs preds reftime z3 z3_secs
z3_solved=0; z3_par2=0; wrong=0
for m in $modes; do eval "solved_$m=0; par2_$m=0"; done
for f in "$root"/tests/unit/zolv/ic3/data/*.smt2; do
  grep -q ':invar-property' "$f" || continue
  name=$(basename "$f")
  rm -rf "$tmp/h"; mkdir "$tmp/h"
  for m in $modes; do
    if ! timeout "$limit" "$driver" -m "$m" -H "$tmp/h" "$f" >"$tmp/out$m" 2>"$tmp/err"; then
      echo "$name mode $m: no answer within ${limit}s or error: $(cat "$tmp/err")"
    fi
  done
  for h in "$tmp"/h/*.smt2; do
    [ -e "$h" ] || continue
    p=$(basename "$h" .smt2)
    t0=$(date +%s.%N)
    zr=$("$z3" -T:"$limit" "$h" 2>&1 | head -n 1 || true)
    zt=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')
    case "$zr" in sat) zv=holds ;; unsat) zv=violated ;; *) zv=unknown ;; esac
    if [ "$zv" != unknown ]; then
      z3_solved=$((z3_solved + 1)); z3_par2=$(awk -v a="$z3_par2" -v b="$zt" 'BEGIN { print a + b }')
    else
      z3_par2=$(awk -v a="$z3_par2" -v l="$limit" 'BEGIN { print a + 2 * l }')
    fi
    for m in $modes; do
      line=$(grep "^prop $p " "$tmp/out$m" 2>/dev/null || true)
      res=$(echo "$line" | awk '{print $4}'); fr=$(echo "$line" | awk '{print $6}')
      secs=$(echo "$line" | awk '{print $8}'); chk=$(echo "$line" | awk '{print $10}')
      pre=$(echo "$line" | awk '{print $12}'); itp=$(echo "$line" | awk '{print $14}'); sol=$(echo "$line" | awk '{print $16}')
      refs=$(echo "$line" | awk '{print $18}'); preds=$(echo "$line" | awk '{print $20}'); rt=$(echo "$line" | awk '{print $22}')
      eval "s=\$solved_$m; q=\$par2_$m"
      if [ "$res" = holds ] || [ "$res" = violated ]; then
        if [ "$chk" != ok ]; then echo "WRONG: $name prop $p mode $m: answer not confirmed by z3 ($chk)"; wrong=1; fi
        if [ "$zv" != unknown ] && [ "$zv" != "$res" ]; then echo "WRONG: $name prop $p mode $m: $res, z3 says $zv"; wrong=1; fi
        s=$((s + 1)); q=$(awk -v a="$q" -v b="$secs" 'BEGIN { print a + b }')
      else
        res=unknown; q=$(awk -v a="$q" -v l="$limit" 'BEGIN { print a + 2 * l }')
      fi
      eval "solved_$m=$s; par2_$m=$q"
      printf '%-22s %4s %4s %-9s %6s %8s %8s %8s %8s %5s %5s %8s | %-8s %8s\n' "$name" "$p" "$m" "$res" "${fr:--}" \
        "${secs:--}" "${pre:--}" "${itp:--}" "${sol:--}" "${refs:--}" "${preds:--}" "${rt:--}" "$zv" "$zt"
    done
  done
done
echo "z3 horn: solved $z3_solved, PAR-2 $z3_par2"
for m in $modes; do
  eval "s=\$solved_$m; q=\$par2_$m"
  echo "mode $m: solved $s, PAR-2 $q"
  awk -v a="$q" -v b="$z3_par2" -v m="$m" 'BEGIN { if (b > 0) printf "PAR-2 ratio (mode %s / z3): %.3f\n", m, a / b }'
  awk -v a="$q" -v b="$par2_0" -v m="$m" 'BEGIN { if (b > 0) printf "PAR-2 ratio (mode %s / mode 0): %.3f\n", m, a / b }'
done
# Parameter synthesis (modes 2 and 3) on the parametric fixtures of
# data/param: per file and mode the verdict, time, blocked regions and
# traces and the region; each region is judged by the driver's
# check_region (the file's REGION by z3, the system with the region added to
# its init safe by z3's Horn engine, a value outside it violated by mode 0
# with the trace replayed by z3); an unconfirmed region fails the run. Mode
# 3 refuses parameters that are not Boolean ("refused", not counted).
pmodes=${PMODES:-2 3}
echo
printf '%-22s %4s %-9s %8s %7s %6s %-10s %s\n' file mode ours secs regions traces check region
for m in $pmodes; do eval "psolved_$m=0; ppar2_$m=0; prefused_$m=0"; done
for f in "$root"/tests/unit/zolv/ic3/data/param/*.smt2; do
  name=$(basename "$f")
  for m in $pmodes; do
    if ! timeout "$limit" "$driver" -m "$m" "$f" >"$tmp/pout" 2>"$tmp/err"; then
      if grep -q "Only Boolean parameters" "$tmp/err" "$tmp/pout" 2>/dev/null; then :; else
        echo "$name mode $m: no answer within ${limit}s or error: $(cat "$tmp/err")"; fi
    fi
    line=$(grep "^prop 0 " "$tmp/pout" 2>/dev/null || true)
    res=$(echo "$line" | awk '{print $4}'); secs=$(echo "$line" | awk '{print $8}'); chk=$(echo "$line" | awk '{print $10}')
    regs=$(echo "$line" | awk '{print $28}'); trs=$(echo "$line" | awk '{print $30}')
    region=$(echo "$line" | sed -n 's/.* region //p')
    eval "s=\$psolved_$m; q=\$ppar2_$m; r=\$prefused_$m"
    if [ "$res" = holds ] || [ "$res" = violated ]; then
      if [ "$chk" != ok ]; then echo "WRONG: $name mode $m: region not confirmed ($chk)"; wrong=1; fi
      s=$((s + 1)); q=$(awk -v a="$q" -v b="$secs" 'BEGIN { print a + b }')
    elif grep -q "Only Boolean parameters" "$tmp/pout" "$tmp/err" 2>/dev/null; then
      res=refused; r=$((r + 1))
    else
      res=unknown; q=$(awk -v a="$q" -v l="$limit" 'BEGIN { print a + 2 * l }')
    fi
    eval "psolved_$m=$s; ppar2_$m=$q; prefused_$m=$r"
    printf '%-22s %4s %-9s %8s %7s %6s %-10s %s\n' "$name" "$m" "$res" "${secs:--}" "${regs:--}" "${trs:--}" \
      "${chk:--}" "${region:--}"
  done
done
for m in $pmodes; do
  eval "s=\$psolved_$m; q=\$ppar2_$m; r=\$prefused_$m"
  echo "synthesis mode $m: solved $s, refused $r, PAR-2 $q"
done
exit $wrong
