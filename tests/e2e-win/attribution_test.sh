#!/usr/bin/env bash
# vask.exe under Wine: a recording goes under the radiologist who recorded
# it. Run 1 (userid readerA) notes the recording that appears while its
# viewer is open and cannot send it, its server being down; run 2 (userid
# readerB, the same server, now up) stores it under readerA. A recording
# noted for another server stays when a run of this server comes.
source "$(dirname "$0")/lib.sh" "$@"
cleanup_first+=('kill_ours -9 "${vask_pid:-}"')

address=$(free_loopback)
other=$(free_loopback)
prog="$work/prog"
make_program "$prog"
link() { echo "vask://$1/open?userid=$2&protocol=http:&rec=1&uid=1"; }

# run_noting ADDRESS USER FILE: a run whose viewer stays open until FILE has
# appeared in the cache; the box of the failed request is dismissed, and the
# run, which then waits to try again, is ended as the session's end does.
run_noting() {
  viewer_behaviour "$prog" 0 0
  touch "$prog/bin/hold"
  (wait_for_viewer && cp "$3" "$prog/cache/Dictation/"; rm -f "$prog/bin/hold") &
  local copier=$!
  watch_boxes vask "$work/boxes.txt" 1 90000 press
  start_vask "$prog" "$(link "$1" "$2")"
  wait "$copier"
  watcher_result || fail "no box for the failed request"
  end_waiting_run "$prog"
  viewer_behaviour "$prog" 0 0
}

head -c 100000 /dev/urandom >"$work/dictA.mp3"
run_noting "$address" readerA "$work/dictA.mp3"
expect_kept "run 1: the recording stays" "$work/dictA.mp3" "$prog"

start_upload_server "$address"
run_vask "$prog" "$(link "$address" readerB)"
expect_stored "run 2: stored under the radiologist who recorded it" readerA "$work/dictA.mp3"
[ ! -e "$store/users/readerB/dictA.mp3" ] && pass "run 2: not under the one who clicked" || fail "stored under readerB"
expect_cache_empty "run 2: cache emptied" "$prog"

head -c 100000 /dev/urandom >"$work/dictC.mp3"
run_noting "$other" readerA "$work/dictC.mp3"
note_connections
watch_boxes vask "$work/left.txt" 1 90000 press
run_vask "$prog" "$(link "$address" readerB)"
watcher_result && pass "the waiting recording is named in a box" || fail "no box naming it"
expect_eq "the box's text" "$(sed -n 's/^text=//p' "$work/left.txt")" \
  "Estos dictados no se han enviado y siguen en la carpeta $(windows_path "$prog")\\cache\\Dictation:\\ndictC.mp3 (lo grabo un radiologo de otro servidor; espera a un envio a http://$other)"
expect_nothing_sent "another server's recording" "$work/dictC.mp3" "$prog"

finish
