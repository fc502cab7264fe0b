#!/bin/sh
# Stands in for the pelkor program: writes its argument vector to $ARGV_OUT, one
# a line, notes whether the model file (the last argument) exists, and ends
# as $FAKE_STATUS says (a number, or "kill" for a signal).
: "${ARGV_OUT:?}"
{ printf '%s\n' "$0"; for a in "$@"; do printf '%s\n' "$a"; done; } > "$ARGV_OUT"
for a in "$@"; do last=$a; done
if [ -f "$last" ]; then echo "model-present" >> "$ARGV_OUT"; fi
case "${FAKE_STATUS:-0}" in
  kill) kill -9 $$ ;;
  *) exit "${FAKE_STATUS:-0}" ;;
esac
