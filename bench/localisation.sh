#!/bin/sh
# Builds qorvy in release mode and runs localisation.py: BDD check_invar on
# the full and on the localised models of 20 generated hierarchies, the
# localised verdicts checked against the full ones, the times printed.
# QORVY=path uses that binary instead; arguments go to the script.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "$QORVY" ]; then
  build=${BUILD_DIR:-$root/build/localisation-bench}
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_TESTS=OFF >/dev/null
  cmake --build "$build" --target qorvy >/dev/null
  QORVY=$build/src/qorvy
fi
exec python3 "$root/bench/localisation.py" --qorvy "$QORVY" "$@"
