#!/bin/sh
# Runs the AIG library's "ic3", "aic3", "ind" and "bmc" through the library driver,
# the solver's transition-system BMC ("zolv-bmc": the AIGER translator of the
# tests and mode 4, every trace replayed, every depth compared with
# expected.csv and with bmc3's frame), the solver's IC3 ("zolv-ic3": the same
# translator, with the inputs the property does not read declared as plain
# inputs, and mode 0, every invariant checked on the record by a fresh SAT
# solver, every trace replayed; its time split and ratios to ic3) and
# the portfolio pelkor-portfolio (the route of check_invar_ic3 -Y; its column
# holds wall seconds, as its engines run at once: give it as many free cores
# as it starts engines, five, or its figures follow the machine's load),
# ABC's pdr and bmc3 (a peer, run as a black box on our binary rewrite of
# each file, which also exercises our writer) on every competition AIGER
# file, with the same time limit and parallelism. Prints per file and tool
# the verdict, the depth, the CPU seconds and the peak memory, then the
# solved count and PAR-2 of each tool and the ratios to ABC's pdr, and
# the solved counts on the files where most latches lie outside the
# property's cone of influence or a proof needs few of the cone's latches
# (per file: latches, cone latches, latches of the smallest invariant; for
# aic3 its counterexample checks and visible latches); fails
# when one of our traces does not replay, an invariant does not check, our
# writer fails or a verdict contradicts expected.csv (the official column
# for hwmcc20).
#   PELKOR_BENCH_LIMIT  seconds per file and tool (default 60)
#   PELKOR_BENCH_JOBS   files run at once (default 2)
#   PELKOR_BENCH_TOOLS  the tools to run, e.g. "ic3 aic3 abc-pdr" (default all)
#   PELKOR_BENCH_FILES  only these files, e.g. "visbakery neclaftp3002.aig" (default all)
#   QORVY_SHARED_DATA   the shared data directory (default: shared/data beside the
#                       project, else /work/shared/data)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/pelkor-bench}
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORVY_TESTS=ON $launcher >/dev/null
cmake --build "$build" --target pelkor_driver zolv_bmc_driver zolv_ic3_driver pelkor-portfolio >/dev/null
exec python3 "$root/bench/pelkor_hwmcc.py" "$build/tests/unit/pelkor/pelkor_driver" \
  --zolv-bmc "$build/tests/unit/zolv/ic3/zolv_bmc_driver" \
  --portfolio "$build/bin/pelkor-portfolio" \
  --zolv-ic3 "$build/tests/unit/zolv/ic3/zolv_ic3_driver" "$@"
