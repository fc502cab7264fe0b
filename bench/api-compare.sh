#!/bin/sh
# Builds the C interface benchmark in release mode and runs it against z3's
# C interface (Debian libz3-dev, installed here when missing). Extra
# arguments go to the benchmark (for example --benchmark_filter=Terms).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/api-bench}
if [ ! -f /usr/include/z3.h ]; then
  echo "installing libz3-dev for the z3 side" >&2
  sudo apt-get install -y libz3-dev >/dev/null || echo "libz3-dev not installed: the z3 side is skipped" >&2
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_BENCH=ON -DQORVY_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_api >/dev/null
exec "$build/bench/bench_api" "$@"
