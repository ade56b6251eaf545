#!/usr/bin/env bash
# The notification-area icon on a screen scaled to 150 % (144 DPI, set in the
# prefix's registry as Windows' display settings would): the small icon is
# 24 px there, and the icon handed to the system is a 32-bit image of that
# size. In a prefix of its own, a copy of the wine_prefix fixture's: every Wine
# program started in the same prefix meanwhile would see 144 DPI.
# Usage: high_dpi_test.sh BUILD_DIR TEST_PROGRAM
set -uo pipefail
build_dir=$1 program=$2
source "$(dirname "$0")/../support/wine.sh"
prefix_script=$(dirname "$0")/../support/wine_prefix.sh
dir=$(mktemp -d /tmp/vask-high-dpi-XXXXXX)
trap 'bash "$prefix_script" down "$dir" wineprefix; rm -rf "$dir"' EXIT
env -u DISPLAY bash "$prefix_script" up "$dir" wineprefix "$build_dir/wineprefix" || exit 1
use_wine_prefix "$dir/wineprefix" || exit 1
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 ||
  { echo "cannot set LogPixels"; exit 1; }
VASK_EXPECTED_SMALL_ICON=24 timeout 120 "$wine" "$program" --gtest_filter='*TrayIcon*:*DpiAware*'
