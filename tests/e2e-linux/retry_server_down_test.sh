#!/usr/bin/env bash
# Without a display: the upload script is down when the viewer closes and back
# 20 s later. The run says once why the recordings stay and when it tries
# again, waits, and 30 s after the failure sends every recording whole, once,
# under its author, with no further click; it ends within 5 s of the balloon.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"
head -c 150000 /dev/urandom >"$work/rec01.mp3"
head -c 70000 /dev/urandom >"$work/rec02.mp3"
cp "$work/rec01.mp3" "$work/rec02.mp3" "$prog/cache/Dictation/"

# Nobody listens on the server's port at the click.
clicked=$(date +%s%N)
start_headless "$prog" "$link"
wait_for_line "$work/stderr" '^vask: waiting: ' 20 && pass "the run waits" || fail "the run does not wait"
expect_match "the message says why, and that vask tries again by itself in 30 s" \
  "$(grep '^vask: message: ' "$work/stderr")" \
  '^vask: message: 1 wininet error # 12029 .*\\nvask lo intentara de nuevo por si solo dentro de 30 segundos'
expect_eq "the waiting line" "$(grep '^vask: waiting: ' "$work/stderr")" \
  "vask: waiting: 2 recordings, next attempt in 30 s"
expect_match "the failure's balloon, as before" "$(grep '^vask: balloon: ' "$work/stderr")" \
  '^vask: balloon: Envio de archivo: Ha fallado el envio del archivo rec0[12]\.mp3$'
expect_kept "rec01 waits in the folder" "$work/rec01.mp3" "$prog"
expect_kept "rec02 waits in the folder" "$work/rec02.mp3" "$prog"

# Back 20 s after the click.
sleep $(( 20 - ($(date +%s%N) - clicked) / 1000000000 ))
start_upload_server "$address"
wait_for_line "$work/stderr" '^vask: balloon: Envio de archivo: El dictado ha sido guardado[.]{3}$' 40 && balloon_at=$(date +%s%N) || fail "no balloon of success"
wait_for_end "$vask_pid" 10
ended_at=$(date +%s%N)
expect_eq "exit status" "$status" 0
expect_eq "the balloon of the later attempt" "$(grep '^vask: balloon: ' "$work/stderr" | tail -n 1)" \
  "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
took=$(( (${balloon_at:-0} - clicked) / 1000000 ))
[ "$took" -ge 29000 ] && pass "the attempt came 30 s after the failure ($took ms)" || fail "the attempt came after $took ms"
after=$(( (ended_at - ${balloon_at:-0}) / 1000000 ))
[ "$after" -lt 5000 ] && pass "ends within 5 s of the balloon ($after ms)" || fail "ended $after ms after the balloon"
expect_each_stored_once "after the wait" reader7 "$work/rec01.mp3" "$work/rec02.mp3"
expect_cache_empty "cache emptied" "$prog"
expect_eq "one message only" "$(grep -c '^vask: message: ' "$work/stderr")" 1
expect_eq "nothing waits any more" "$("$prog/vask" --pending; echo "exit $?")" "exit 0"

finish
