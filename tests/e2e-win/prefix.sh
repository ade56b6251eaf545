#!/usr/bin/env bash
# The Wine prefix of the end-to-end tests, fresh for each test run.
#   prefix.sh up BUILD_DIR [NAME]     creates BUILD_DIR/NAME (e2e-wineprefix),
#                                     with a display of its own when none is
#                                     set, and keeps a wineserver alive for it
#   prefix.sh down BUILD_DIR [NAME]   ends that wineserver (and that display)
# The prefix runs its programs on a virtual desktop: one X window holds every
# Wine window, so that showing and hiding windows does not wait for a window
# manager that Xvfb lacks, and the notification area has a taskbar to live in.
set -uo pipefail
action=$1
prefix=$2/${3:-e2e-wineprefix}
export WINEPREFIX=$prefix WINEDEBUG=-all

# Background processes (Xvfb, wineserver, Wine's services) must not hold the
# caller's output open: everything goes to a log beside the prefix.
mkdir -p "$2"
exec 3>&2 >"$prefix.$action.log" 2>&1
trap 'status=$?; [ $status -ne 0 ] && cat "$prefix.$action.log" >&3; exit $status' EXIT

case $action in
  up)
    WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null
    rm -rf "$prefix" "$prefix.display" "$prefix.xvfb"
    if [ -z "${DISPLAY:-}" ]; then
      number=$((500 + RANDOM % 400))
      Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 3>&- &
      echo $! >"$prefix.xvfb"
      export DISPLAY=:$number
      for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
    fi
    echo "$DISPLAY" >"$prefix.display"
    timeout 120 /usr/lib/wine/wine64 wineboot --init 3>&- || { echo "wineboot failed"; exit 1; }
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f &&
      /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f ||
      { echo "cannot set the virtual desktop"; exit 1; }
    # The desktop started during the set-up is not yet virtual: restart.
    /usr/lib/wine/wineserver -k
    timeout 30 /usr/lib/wine/wineserver -w
    /usr/lib/wine/wineserver -p 3>&-
    ;;
  down)
    /usr/lib/wine/wineserver -k 2>/dev/null
    [ -f "$prefix.xvfb" ] && kill "$(cat "$prefix.xvfb")" 2>/dev/null
    rm -f "$prefix.xvfb"
    ;;
esac
exit 0
