#!/bin/sh
# The SERE cross-run of both automata libraries on 2,000 generated SEREs, in
# one run, with the two libraries' construction times (see sere_cross.py).
# Uses a release build of qorvy (BUILD_DIR, default build/release).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/release}
if [ ! -x "$build/src/qorvy" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target qorvy >/dev/null
fi
exec python3 "$root/bench/sere_cross.py" "$build/src/qorvy" "$@"
