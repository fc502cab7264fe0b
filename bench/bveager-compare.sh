#!/bin/sh
# Builds the eager bit-vector benchmark in release mode and runs the
# environment in the three bit-blast modes beside z3 and boolector on
# generated bit-vector families under one time limit (--limit SECONDS,
# default 120; --quick for a few files; --keep DIR keeps the SMT-LIB files).
# A wrong answer or a refuted model fails the run.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/bveager-bench}
command -v z3 >/dev/null || { echo "z3 is not installed" >&2; exit 2; }
command -v boolector >/dev/null || echo "boolector is not installed: its column stays empty" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_BENCH=ON -DQORVY_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_bveager -j4 >/dev/null
exec "$build/bench/bench_bveager" "$@"
