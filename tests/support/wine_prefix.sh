#!/usr/bin/env bash
# The one way to make a Wine prefix for the Windows programs, fresh for each
# run: the tests' own, the end-to-end tests', the MSI test's and the demo's.
#   wine_prefix.sh up BUILD_DIR NAME     creates BUILD_DIR/NAME, with a display
#                                        of its own when none is set, and keeps
#                                        its wineserver and services running
#   wine_prefix.sh down BUILD_DIR NAME   ends them (and that display)
# The prefix runs its programs on a virtual desktop: one X window holds every
# Wine window, so that showing and hiding windows does not wait for a window
# manager that Xvfb lacks, and the notification area has a taskbar to live in.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine.sh"
action=$1
prefix=$2/$3
export WINEPREFIX=$prefix WINEDEBUG=-all

# Background processes (Xvfb, wineserver, Wine's services) must not hold the
# caller's output open: everything goes to a log beside the prefix.
mkdir -p "$2"
exec 3>&2 >"$prefix.$action.log" 2>&1
trap 'status=$?; [ $status -ne 0 ] && cat "$prefix.$action.log" >&3; exit $status' EXIT

case $action in
  up)
    "$wineserver" -k 2>/dev/null
    rm -rf "$prefix" "$prefix.display" "$prefix.xvfb"
    if [ -z "${DISPLAY:-}" ]; then
      # Xvfb picks a free display number itself and writes it once it is ready.
      Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp 4>"$prefix.number" >/dev/null 2>&1 3>&- &
      echo $! >"$prefix.xvfb"
      for _ in $(seq 100); do [ -s "$prefix.number" ] && break; sleep 0.1; done
      [ -s "$prefix.number" ] || { echo "Xvfb did not start"; exit 1; }
      export DISPLAY=:$(head -1 "$prefix.number")
      rm -f "$prefix.number"
    fi
    echo "$DISPLAY" >"$prefix.display"
    timeout 120 "$wine" wineboot --init 3>&- || { echo "wineboot failed"; exit 1; }
    "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f &&
      "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f ||
      { echo "cannot set the virtual desktop"; exit 1; }
    # The desktop started during the set-up is not yet virtual: restart, with
    # a server that stays.
    "$wineserver" -k
    timeout 30 "$wineserver" -w
    "$wineserver" -p 3>&-
    # Wine's services and desktop come up here, with their output in the log.
    # Started by a test program instead, they would hold its output open for
    # as long as the server lives, and whoever reads it (ctest) would wait for
    # its end for ever.
    timeout 120 "$wine" wineboot 3>&- || { echo "the prefix's services did not start"; exit 1; }
    ;;
  down)
    "$wineserver" -k 2>/dev/null
    [ -f "$prefix.xvfb" ] && kill "$(cat "$prefix.xvfb")" 2>/dev/null
    rm -f "$prefix.xvfb"
    ;;
esac
exit 0
