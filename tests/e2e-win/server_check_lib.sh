# Shared steps of the server checks of vask.exe under Wine
# (server_check_test.sh, redirect_check_test.sh): the link's server and
# another one, the administrator's policy in the prefix's registry
# (HKLM\SOFTWARE\Policies\vask, AllowedServers), a program folder with a
# recording to send, and runs whose box a watcher presses.
# Usage: source server_check_lib.sh BUILD_DIR SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

link_server=$(free_loopback)
start_upload_server "$link_server"
other_server=$(free_loopback)
start_other_upload_server "$other_server"

policy_key='HKLM\SOFTWARE\Policies\vask'
set_policy() { reg_set "$policy_key" AllowedServers "$1" "$2"; }
clear_policy() { "$wine" reg delete "$policy_key" /f >/dev/null 2>&1; }
trap 'clear_policy; cleanup' EXIT
clear_policy

prog="$work/prog"
make_program "$prog"
head -c 150000 /dev/urandom >"$work/rec01.mp3"
link="vask://$link_server/open?userid=reader7&protocol=http:&rec=1&uid=2"

# run_with_box WHAT [ARG...]: runs vask.exe while a watcher presses OK on the
# box titled vask, whose text is then in $work/box.txt.
run_with_box() {
  local what=$1; shift
  rm -f "$work/box.txt"
  note_connections
  viewer_runs_before=$(viewer_runs "$prog")
  watch_boxes vask "$work/box.txt" 1 90000 press
  run_vask "$prog" "$@"
  watcher_result && pass "$what: a box was shown" || fail "$what: no box"
  expect_eq "$what: exit status" "$status" 0
}
box_text() { sed -n 's/^text=//p' "$work/box.txt" 2>/dev/null; }
nothing_received() { expect_nothing_sent "$1" "$work/rec01.mp3" "$prog"; }
