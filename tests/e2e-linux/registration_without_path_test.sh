#!/usr/bin/env bash
# Without a display: where the system can't say where the program is (no
# /proc, in a mount namespace of the test's own), nothing is registered: an
# entry without a program would open nothing.
unshare --mount true 2>/dev/null || { echo "SKIP: no private mount namespace (needs root)"; exit 77; }
source "$(dirname "$0")/lib.sh" "$@"

prog="$work/prog"
make_program "$prog"
export HOME="$work/home" XDG_DATA_HOME= XDG_CONFIG_HOME= XDG_CURRENT_DESKTOP= XDG_DATA_DIRS=/nonexistent
mkdir -p "$HOME/.config" "$HOME/.local/share/applications"

(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 \
   unshare --mount sh -c 'mount -t tmpfs none /proc && exec "$0"' "$prog/vask" 2>"$work/stderr" >/dev/null)
expect_eq "exit status without the program's path" "$?" 0
expect_eq "error report without the program's path" "$(cat "$work/stderr")" \
  "vask: error: Cannot register vask:// links: the system does not say where this program is."
expect_eq "no entry without the program's path" "$(ls "$HOME/.local/share/applications")" ""
expect_eq "no list without the program's path" "$(ls "$HOME/.config")" ""

finish
