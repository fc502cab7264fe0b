#!/bin/sh
# IC3 from the shell against the BDD check and ABC's pdr on the shared
# competition data (skipped when absent). Usage: bench/ic3-commands.sh [QORVY]
# (default: the release build). A wrong verdict fails the run.
here=$(dirname "$0")
qorvy=${1:-$here/../build/release/src/qorvy}
exec python3 "$here/ic3_commands.py" --qorvy "$qorvy" --limit 60
