#!/usr/bin/env bash
# SMT IC3 against z3's Horn engine on the random infinite-state models of
# the ic3_smt regression test (a fixed seed set of 100 models, written once
# into the build tree): qorvy check_invar_ic3 on each model, z3 on the CHC
# encoding of the same model, every verdict checked against z3's (a
# disagreement fails the run). Prints solved counts, PAR-2 and the ratio.
#
#   bench/ic3-smt.sh QORVY [BUILD_DIR]     (LIMIT=seconds per model, default 60)
set -euo pipefail
qorvy=${1:?usage: ic3-smt.sh QORVY [BUILD_DIR]}
build=${2:-$(dirname "$qorvy")/..}
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/ic3_smt_bench.py" --qorvy "$qorvy" --dir "$build/bench-ic3-smt" --limit "${LIMIT:-60}" --count 100
