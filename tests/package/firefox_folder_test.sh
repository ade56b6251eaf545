#!/usr/bin/env bash
# A real browser and a program folder: vask started once without a link
# registers itself for a fresh user; Firefox ESR, clicking a vask:// link on a
# page, starts that vask, which opens the viewer stand-in with the study's
# address and sends the pending recording to the server byte for byte.
# Usage: firefox_folder_test.sh BUILD_DIR SOURCE_DIR
source "$2/tests/e2e-linux/lib.sh" "$1" "$2"
source "$(dirname "$0")/firefox.sh"
command -v firefox-esr >/dev/null || { echo "skipped: firefox-esr is not installed"; exit 77; }

with_display  # before the trap below, which replaces its own
trap 'close_firefox; kill_ours "${page_pid:-}" "${xvfb_pid:-}"; cleanup' EXIT
address=$(free_loopback)
start_upload_server "$address"
prog="$work/vask folder"
make_program "$prog"
head -c 200000 /dev/urandom >"$work/rec01.mp3"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"

# A fresh user: nothing of the desktop's own but what vask registers.
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CURRENT_DESKTOP XDG_DATA_DIRS XDG_CONFIG_DIRS
mkdir -p "$HOME"
run_headless "$prog"
expect_eq "registration" "$status" 0
expect_eq "xdg-mime names vask's entry" "$(xdg-mime query default x-scheme-handler/vask)" "vask.desktop"

link="vask://$address/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"
serve_link_page "$address" "$work/page" "$link" || exit 1
make_firefox_profile "$work/profile"
click_link_in_firefox "$work/profile" "http://$address:8080/study.html" || exit 1
wait_for_sent reader7 "$work/rec01.mp3" "$prog"
expect_eq "viewer started from Firefox" "$(cat "$prog/viewer.out" 2>/dev/null)" \
  "http://$address/vask/filelistprovider.php?rec=778&uid=4.7.19"
expect_stored "server stored the recording byte for byte" reader7 "$work/rec01.mp3"
expect_cache_empty "cache emptied" "$prog"

finish
