#!/bin/sh
# The competition Horn problems (chc-comp19): modes 0, 1 and 5 of
# zolv_ic3_from_smtlib2_file one by one (tests/support/zolv_horn_driver.cpp,
# which checks each witness with z3 on the handle's system: the invariant's
# three conditions, the counterexample's replay), the portfolio program
# zolv-ic3-portfolio (the file on its standard input; the engine a user gets
# by default) and z3's Horn engine (z3 -T:LIMIT), in one run with the same
# time limit: CPU seconds of each child for the modes and z3, wall seconds
# for the portfolio, whose engines run side by side. Prints per file each
# tool's verdict and seconds, per folder each one's solved count, PAR-2 and
# ratio to z3. Fails when a verdict contradicts expected.csv or z3's, a
# witness does not check, or the portfolio's answer has no checked witness
# of the winning engine's own run.
#   CHC_BENCH_LIMIT    seconds per file and tool (default 60)
#   CHC_BENCH_MODES    the modes run one by one (default "0 1 5")
#   CHC_BENCH_FOLDERS  only these folders (default all)
#   CHC_BENCH_JOBS     files run at a time (default 1; each file's tools run
#                      one after another)
#   QORVY_SHARED_DATA  the shared data directory (default /work/shared/data)
#   JOBS               build jobs (default 4)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/chc-bench}
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_TESTS=ON $launcher >/dev/null
cmake --build "$build" --target zolv_horn_driver zolv-ic3-portfolio --parallel "${JOBS:-4}" >/dev/null
exec python3 "$root/bench/chc_compare.py" "$build/tests/unit/zolv/ic3/zolv_horn_driver" "$build/bin/zolv-ic3-portfolio" "$@"
