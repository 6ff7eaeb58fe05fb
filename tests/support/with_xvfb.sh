#!/usr/bin/env bash
# Usage: with_xvfb.sh COMMAND...
# Runs COMMAND in a 1920x1080 X server of its own. The server picks a free display itself, so
# that test programs started at once never race for the same one, and it never resets when its
# last client leaves (a reset refuses the connections that come while it lasts).
set -euo pipefail

folder=$(mktemp -d)
server=
finish() {
  [ -z "$server" ] || { kill "$server" 2> /dev/null; wait "$server" 2> /dev/null || true; }
  rm -rf "$folder"
}
trap finish EXIT
trap "exit 143" TERM INT

# The server takes every cookie of its file; clients look one up by display number.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export XAUTHORITY=$folder/Xauthority
touch "$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"

mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp -auth "$XAUTHORITY" \
  3> "$folder/display" > "$folder/server.log" 2>&1 &
server=$!
if ! read -r display < "$folder/display"; then
  cat "$folder/server.log" >&2
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$display" . "$cookie"
export DISPLAY=":$display"

"$@"
