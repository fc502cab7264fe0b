#!/bin/sh
# Builds qorvy in release mode and runs hreltl.py: check_hreltlspec with bdd,
# bmc and ic3 on 50 generated Boolean and bounded-integer specifications and
# spin's acceptance-cycle search on the Boolean ones, verdicts checked against
# each other, times and ratios printed. QORVY=path uses that binary instead;
# arguments go to the script.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "$QORVY" ]; then
  build=${BUILD_DIR:-$root/build/release}
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_TESTS=OFF -DQORVY_BENCH=ON >/dev/null
  cmake --build "$build" --target qorvy >/dev/null
  QORVY=$build/src/qorvy
fi
exec python3 "$root/bench/hreltl.py" --qorvy "$QORVY" "$@"
