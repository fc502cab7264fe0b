#!/bin/sh
# Builds the environment benchmark in release mode and runs the SMT
# solver's environment (one or-term per clause through the whole pipeline)
# against its bare DPLL engine and z3 (on the environment's SMT-LIB 2 dump)
# on the competition collection plus generated instances. ENV_BENCH_LIMIT
# sets the per-instance wall-clock limit in seconds (default 5).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/dpll-bench}
command -v z3 >/dev/null || echo "z3 not installed: its column will read MISSING" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_BENCH=ON -DQORVY_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_env >/dev/null
exec "$build/bench/bench_env" "$@"
