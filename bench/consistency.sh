#!/bin/sh
# Builds qorvy in release mode and runs consistency.py: go_consistency +
# build_consistency_model + the CTL check of AF FALSE, and check_ltlspec of
# the negated conjunction, on the same 30 generated property sets; the
# verdicts must agree, both times are printed with their ratio.
# QORVY=path uses that binary instead; arguments go to the script.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "$QORVY" ]; then
  build=${BUILD_DIR:-$root/build/consistency-bench}
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_TESTS=OFF >/dev/null
  cmake --build "$build" --target qorvy >/dev/null
  QORVY=$build/src/qorvy
fi
exec python3 "$root/bench/consistency.py" --qorvy "$QORVY" "$@"
