#!/usr/bin/env bash
# vask.exe under Wine: the upload script is down when the viewer closes and
# back 20 s later. The failure's box says when vask tries again, vask
# --pending shows the wait, and 30 s after the failure every recording is
# stored whole, once, under its author, with no further click; the program
# ends within 5 s of the balloon. Then the session ends while a run waits
# (WM_QUERYENDSESSION and WM_ENDSESSION sent to its window): it ends at once,
# and every recording is still there, byte for byte, with no chunk file and
# no record written halfway.
source "$(dirname "$0")/lib.sh" "$@"
cleanup_first+=('kill_ours -9 "${vask_pid:-}"')

address=$(free_loopback)
prog="$work/prog"
make_program "$prog"
viewer_behaviour "$prog" 0 0
link="vask://$address/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"
head -c 150000 /dev/urandom >"$work/rec01.mp3"
head -c 70000 /dev/urandom >"$work/rec02.mp3"
cp "$work/rec01.mp3" "$work/rec02.mp3" "$prog/cache/Dictation/"
temp_folder=$("$wine" winepath -u "$("$wine" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)
records_folder=$("$wine" winepath -u "$("$wine" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)/vask

# Nobody listens on the server's port at the click.
watch_boxes vask "$work/box.txt" 1 60000 press
start_vask "$prog" "$link"
clicked=$started_ms
watcher_result && pass "the failure's box" || fail "no box titled vask"
expect_match "it says why, and when vask tries again" "$(sed -n 's/^text=//p' "$work/box.txt")" \
  "^1 wininet error # 12029 .*\\\\nvask lo intentara de nuevo por si solo dentro de 30 segundos"
wait_for_waiting "$prog" 20 && pass "--pending shows the wait" || fail "--pending shows no wait"
expect_match "--pending: each recording, the link's radiologist the click noted it for, why it waits and the next attempt" "$(cat "$work/pending")" \
  "rec0[12]\\.mp3: [0-9]+ bytes, grabado hace [0-9]+ min, anotado para reader7 en http://$address; espera porque .*proximo intento a las [0-9]{2}:[0-9]{2}"
expect_eq "--pending lists the two" "$(grep -c '^rec0' "$work/pending")" 2

# Back 20 s after the click.
sleep $(( (20000 - ($(now_ms) - clicked)) / 1000 ))
start_upload_server "$address"
wait_for_vask 60
expect_eq "exit status" "$status" 0
saved_ms=$(date -r "$store/requests.log" +%s%3N 2>/dev/null || echo 0)
expect_between "the attempt came 30 s after the failure" "$((saved_ms - clicked))" 29000 60000
expect_between "ends within 5 s of the balloon" "$((ended_ms - saved_ms))" 0 5000
expect_each_stored_once "after the wait" reader7 "$work/rec01.mp3" "$work/rec02.mp3"
expect_cache_empty "cache emptied" "$prog"

# The session ends while a run waits.
kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
server_pid=
cp "$work/rec01.mp3" "$work/rec02.mp3" "$prog/cache/Dictation/"
watch_boxes vask "$work/box2.txt" 1 60000 press
start_vask "$prog" "$link"
watcher_result || fail "no box titled vask the second time"
wait_for_waiting "$prog" 20 || fail "the second run does not wait"
sent=$(now_ms)
end_session && pass "the session's end reached the form" || fail "the session's end did not reach the form"
wait_for_vask 10
expect_eq "session's end: the form lets the session end" "$(cat "$work/endsession.txt" 2>/dev/null)" "answer=1"
expect_eq "session's end: the run ends of itself" "$status" 0
expect_between "session's end: at once" "$((ended_ms - sent))" 0 3000
expect_kept "session's end: rec01 byte for byte" "$work/rec01.mp3" "$prog"
expect_kept "session's end: rec02 byte for byte" "$work/rec02.mp3" "$prog"
[ -d "$temp_folder/vask" ] && [ -d "$records_folder/waiting" ] && pass "the account's chunk and records folders" \
  || fail "no chunk folder $temp_folder/vask or records folder $records_folder/waiting"
expect_eq "session's end: no chunk file" "$(find "$temp_folder/vask" -iname '*.tmp' 2>/dev/null | wc -l)" 0
expect_eq "session's end: no record written halfway" "$(find "$records_folder" -name '*.new' 2>/dev/null | wc -l)" 0
(cd "$work" && "$wine" "$prog/vask.exe" --pending >"$work/pending" 2>/dev/null)
expect_eq "session's end: no run waits any more" "$(grep -c 'proximo intento' "$work/pending")" 0

finish
