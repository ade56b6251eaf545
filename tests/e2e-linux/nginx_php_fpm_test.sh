#!/usr/bin/env bash
# Without a display: nginx in front of PHP-FPM, as a hospital runs the upload
# script, with PHP down when the viewer closes (nginx answers 502) and back
# during the wait. The viewer makes the recordings during the run, as a
# radiologist's are; the run waits, and its next attempt sends each whole,
# once, under its author, with no further click; the script runs once per
# request (nginx's log).
source "$(dirname "$0")/lib.sh" "$@"
source "$source_dir/tests/support/real_servers.sh"

address=$(free_loopback) || exit 1
start_nginx "$address" "$work/nginx" || exit 1
store="$work/nginx/store"
access_log="$work/nginx/logs/access.log"
prog="$work/prog"
make_program "$prog"
head -c 150000 /dev/urandom >"$work/rec01.mp3"
head -c 70000 /dev/urandom >"$work/rec02.mp3"
cat >"$prog/bin/vaskviewer" <<VIEWER
#!/bin/sh
cp "$work/rec01.mp3" "$prog/cache/Dictation/rec01.mp3"
sleep 0.3
cp "$work/rec02.mp3" "$prog/cache/Dictation/rec02.mp3"
sleep 0.3
VIEWER

start_headless "$prog" "vask://$address/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"
wait_for_line "$work/stderr" '^vask: waiting: ' 20 && pass "PHP down: the run waits" || fail "PHP down: the run does not wait"
expect_match "the message shows nginx's reply" "$(grep '^vask: message: ' "$work/stderr")" \
  '^vask: message: .*502 Bad Gateway.*\\nvask lo intentara de nuevo por si solo dentro de 30 segundos'
expect_match "nginx answered 502" "$(cat "$access_log")" '"POST /vask/upload.php HTTP/1.0" 502'
expect_eq "the script never ran" "$(store_requests)" 0
expect_kept "rec01 waits in the folder" "$work/rec01.mp3" "$prog"
expect_kept "rec02 waits in the folder" "$work/rec02.mp3" "$prog"

start_php_fpm "$work/nginx" || exit 1
wait_for_line "$work/stderr" '^vask: balloon: Envio de archivo: El dictado ha sido guardado[.]{3}$' 45 ||
  fail "no balloon of success"
wait_for_end "$vask_pid" 10
expect_eq "exit status" "$status" 0
expect_each_stored_once "PHP back" reader7 "$work/rec01.mp3" "$work/rec02.mp3"
expect_cache_empty "cache emptied" "$prog"
expect_eq "the script ran once per request" "$(store_requests)" 7
expect_eq "nginx passed seven requests to PHP, each answered 200" \
  "$(grep -c '"POST /vask/upload.php HTTP/1.0" 200$' "$access_log")" 7
expect_eq "one message only" "$(grep -c '^vask: message: ' "$work/stderr")" 1

finish
