#!/bin/sh
# PSL bounded model checking over automata against the framework's PSL BMC on
# generated pairs, in one run with a time limit (see psl_bmc.py). Uses a
# release build of qorvy (BUILD_DIR, default build/release).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}
if [ ! -x "$build/src/qorvy" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target qorvy >/dev/null
fi
exec python3 "$root/bench/psl_bmc.py" "$build/src/qorvy" --bound 30 --limit 60 "$@"
