#!/bin/sh
# Builds the DPLL benchmark in release mode and runs the SMT solver's DPLL
# engine against the built-in SAT solver and the CaDiCaL binary on the
# competition collection plus generated instances. DPLL_BENCH_LIMIT sets
# the per-instance wall-clock limit in seconds; DPLL_BENCH_SEEDS (say
# 91648253,1000,2000) runs the engine once per seed and adds the mean PAR-2.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/dpll-bench}
command -v cadical >/dev/null || echo "cadical not installed: its column will read MISSING" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_BENCH=ON -DQORVY_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_dpll >/dev/null
exec "$build/bench/bench_dpll" "$@"
