#!/bin/sh
# IC3 by route on the shared competition files (skipped when absent): qorvy's
# check_invar_ic3 in process, through the pelkor program (-x) and through the
# portfolio (-Y, on all cores), and ABC's pdr, each with a 60-second limit.
# Every verdict is checked against expected.csv; a mismatch fails the run.
# Usage: bench/ic3-routes.sh [BUILD [--jobs N] [--results FILE] ...]
#   (default BUILD: the release build; the options go to ic3_routes.py)
here=$(dirname "$0")
build=${1:-$here/../build/release}
[ $# -gt 0 ] && shift
exec python3 "$here/ic3_routes.py" --qorvy "$build/src/qorvy" --bin "$build/bin" --limit 60 "$@"
