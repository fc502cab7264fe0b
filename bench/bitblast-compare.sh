#!/bin/sh
# Builds the bit-blasting benchmark in release mode and runs the direct
# clausifier with the DPLL engine against boolector and z3 on generated
# bit-vector families and random formulas, all three under one time limit
# (BITBLAST_BENCH_LIMIT seconds, or --limit). Arguments go to the program:
# --raw bit-blasts the terms as generated, without the standard simplifier;
# --keep DIR keeps the SMT-LIB files. A wrong answer or a refuted model
# fails the run.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/bitblast-bench}
for peer in z3 boolector; do
  command -v $peer >/dev/null || { echo "$peer is not installed" >&2; exit 2; }
done
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_BENCH=ON -DQORVY_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_bitblast >/dev/null
exec "$build/bench/bench_bitblast" "$@"
