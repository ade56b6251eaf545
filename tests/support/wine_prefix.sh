#!/usr/bin/env bash
# The one way to make a Wine prefix for the Windows programs, fresh for each
# run: the tests' own, the end-to-end tests', the MSI test's and the demo's.
#   wine_prefix.sh up BUILD_DIR NAME [TEMPLATE]
#                      creates BUILD_DIR/NAME, with a display of its own when
#                      none is set, and keeps its wineserver and services
#                      running; as a copy of the prefix TEMPLATE when given,
#                      which takes a second where a new prefix takes several
#   wine_prefix.sh template BUILD_DIR NAME
#                      creates BUILD_DIR/NAME as up does, to be copied: with
#                      no server left running in it
#   wine_prefix.sh down BUILD_DIR NAME
#                      ends the server and services of up (and its display)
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

# up_display: DISPLAY names the caller's display, or an Xvfb of the prefix's own.
up_display() {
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
}

# end_server: ends the prefix's wineserver, once it has written the registry.
end_server() {
  "$wineserver" -k 2>/dev/null
  timeout 30 "$wineserver" -w
}

# end_display: ends the display of up_display, if it started one.
end_display() {
  local pid
  pid=$(cat "$prefix.xvfb" 2>/dev/null)
  # Only the display that up started, which carries the prefix in its
  # environment: once ended, its number may name another process.
  [ -n "$pid" ] && grep -qzxF "WINEPREFIX=$prefix" "/proc/$pid/environ" 2>/dev/null && kill "$pid" 2>/dev/null
  rm -f "$prefix.xvfb"
}

# copy_prefix TEMPLATE PREFIX: the template's programs and libraries (700 MB,
# which nothing in a test changes) are linked, not copied, so that copies side
# by side do not flood the disk; the rest (registry, settings, the users'
# folders) is copied. Where no link can be made (another file system),
# everything is copied.
copy_prefix() {
  if cp -al "$1" "$2" 2>/dev/null; then
    find "$2" -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.nls' -o -iname '*.drv' -o -iname '*.sys' \
      -o -iname '*.ocx' -o -iname '*.acm' -o -iname '*.cpl' -o -iname '*.tlb' -o -iname '*.msstyles' \) \
      -exec sh -c 'for f; do cp -p "$f" "$f.copy" && mv -f "$f.copy" "$f" || exit 1; done' sh {} +
  else
    rm -rf "$2" && cp -a "$1" "$2"
  fi
}

# start_services: a server that stays, and Wine's services and desktop. Started
# by a test program instead, they would hold its output open for as long as
# the server lives, and whoever reads it (ctest) would wait for its end for ever.
start_services() {
  "$wineserver" -p 3>&-
  # On a loaded machine Wine's start of wineboot has at times failed at once
  # ("ShellExecuteEx failed: Internal error"): it is tried again.
  local attempt
  for attempt in 1 2 3; do
    timeout 120 "$wine" wineboot 3>&- && return 0
    sleep 1
  done
  echo "the prefix's services did not start"
  exit 1
}

case $action in
  up|template)
    template=${4:-}
    "$wineserver" -k 2>/dev/null
    rm -rf "$prefix" "$prefix.display" "$prefix.xvfb"
    up_display
    if [ "$action" = up ] && [ -n "$template" ]; then
      [ -f "$template/system.reg" ] || { echo "no prefix $template to copy"; exit 1; }
      copy_prefix "$template" "$prefix" || { echo "cannot copy $template"; exit 1; }
      start_services
      exit 0
    fi
    timeout 120 "$wine" wineboot --init 3>&- || { echo "wineboot failed"; exit 1; }
    "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f &&
      "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f ||
      { echo "cannot set the virtual desktop"; exit 1; }
    # The desktop started during the set-up is not yet virtual: restart, with
    # a server that stays (none, for a template).
    end_server
    if [ "$action" = template ]; then
      end_display
      rm -f "$prefix.display"
      exit 0
    fi
    start_services
    ;;
  down)
    end_server
    end_display
    ;;
esac
exit 0
