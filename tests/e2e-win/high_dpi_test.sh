#!/usr/bin/env bash
# The notification-area icon on a screen scaled to 150 % (144 DPI, set in the
# prefix's registry as Windows' display settings would): the small icon is
# 24 px there, and the icon handed to the system is a 32-bit image of that
# size. Runs alone: every Wine program started meanwhile would see 144 DPI.
# Usage: high_dpi_test.sh WINEPREFIX TEST_PROGRAM
set -uo pipefail
source "$(dirname "$0")/../support/wine.sh"
export WINEPREFIX=$1 WINEDEBUG=-all
program=$2
[ -d "$WINEPREFIX" ] || { echo "no Wine prefix $WINEPREFIX"; exit 1; }
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 ||
  { echo "cannot set LogPixels"; exit 1; }
trap '"$wine" reg delete "HKCU\\Control Panel\\Desktop" /v LogPixels /f >/dev/null 2>&1' EXIT
VASK_EXPECTED_SMALL_ICON=24 timeout 120 "$wine" "$program" --gtest_filter='*TrayIcon*:*DpiAware*'
