#!/bin/sh
# The competition Horn problems (chc-comp19): one engine per file (mode 0
# where the file has no arrays; else mode 1, or mode 4 with bmc.max_k 30
# while mode 1 is not available) through zolv_ic3_from_smtlib2_file,
# against z3's Horn engine (z3 -T:LIMIT), in one run with the same time
# limit (CPU seconds of each child, which are also what is printed: the
# machine is shared). Prints per file our verdict, mode, seconds and rewritten clause
# count and z3's verdict and seconds; per folder the solved counts and
# PAR-2 of both and the ratio, and of the portfolio of mode 0 and the modes
# beside it (the fastest answer of each file). Fails when a verdict contradicts
# expected.csv or z3's, or a witness does not check (z3 on the handle's
# system: the invariant's three conditions, the counterexample's replay).
#   CHC_BENCH_LIMIT    seconds per file and tool (default 60)
#   CHC_BENCH_MODES    the modes run beside on the files without arrays, each
#                      with its row (solved, PAR-2, ratio to z3 and to mode 0
#                      on the same files; for mode 1 the refinement share of
#                      the proving time); default "1 5"
#   CHC_BENCH_FOLDERS  only these folders (default all)
#   CHC_BENCH_JOBS     files run at a time (default 1; each file's tools run
#                      one after another)
#   CHC_BENCH_CTIGAR   0 leaves out the mode-5 (CTIGAR) run on the files
#                      without arrays and its per-folder row (solved, PAR-2,
#                      ratio to z3 and to mode 0 on the same files)
#   QORVY_SHARED_DATA  the shared data directory (default /work/shared/data)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/chc-bench}
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_TESTS=ON $launcher >/dev/null
cmake --build "$build" --target zolv_horn_driver >/dev/null
exec python3 "$root/bench/chc_compare.py" "$build/tests/unit/zolv/ic3/zolv_horn_driver" "$@"
