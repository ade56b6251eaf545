#!/usr/bin/env bash
# Without a display: the upload script is down at the click. The run waits
# and sends, when the server is back, the recordings its click found, under
# the link's user; a dictation made meanwhile by somebody else on the same
# account (the viewer started from the desktop, so no run noted it) is not
# the clicker's: it stays, and `vask --pending` says a link sends it.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"
head -c 150000 /dev/urandom >"$work/rec01.mp3"
head -c 40000 /dev/urandom >"$work/desk.mp3"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"

start_headless "$prog" "$link"
wait_for_line "$work/stderr" '^vask: waiting: ' 20 && pass "the run waits" || fail "the run does not wait"
cp "$work/desk.mp3" "$prog/cache/Dictation/"
start_upload_server "$address"
wait_for_line "$work/stderr" '^vask: balloon: Envio de archivo: El dictado ha sido guardado[.]{3}$' 45 ||
  fail "no balloon of success"
wait_for_end "$vask_pid" 10
expect_eq "exit status" "$status" 0
expect_each_stored_once "the click's recording" reader7 "$work/rec01.mp3"
[ -e "$store/users/reader7/desk.mp3" ] && fail "the later dictation went under the clicker" ||
  pass "the later dictation did not go under the clicker"
expect_kept "the later dictation stays" "$work/desk.mp3" "$prog"
expect_match "--pending: a link sends it" "$("$prog/vask" --pending)" \
  '^desk\.mp3: 40000 bytes, .*sin anotar; espera porque nadie lo tiene anotado; lo envia el proximo enlace'

finish
