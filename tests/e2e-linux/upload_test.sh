#!/usr/bin/env bash
# Without a display: recordings go through the reference upload script; the
# outcome is the balloon line, a refused chunk also gives its message line,
# and the program ends 3000 ms after the job.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
start_upload_server "$address"
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"

# Three chunks and an empty recording, both accepted and gone from the cache.
head -c 150000 /dev/urandom >"$work/rec01.mp3"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
: >"$prog/cache/Dictation/REC02.MP3"
run_headless "$prog" "$link"
expect_eq "exit status" "$status" 0
expect_eq "balloon line" "$(cat "$work/stderr")" "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
[ "$elapsed_ms" -ge 2900 ] && [ "$elapsed_ms" -lt 8000 ] && pass "ends 3000 ms after the job ($elapsed_ms ms)" \
  || fail "ended after $elapsed_ms ms"
expect_stored "server stored the recording" reader7 "$work/rec01.mp3"
[ -f "$store/users/reader7/REC02.MP3" ] && pass "server stored the empty recording" || fail "no empty recording"
expect_cache_empty "cache emptied" "$prog"
expect_eq "viewer started" "$(cat "$prog/viewer.out")" \
  "http://$address/vask/filelistprovider.php?rec=778&uid=4.7.19"

# A refused chunk: its reply as the message line (line breaks as \n), with
# when vask tries again, then the error balloon; the recording stays, and the
# run waits to try again (ended here once it says so).
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
rm -f "$store/counter"
echo '1 reply Disco lleno\r\nreintente' >"$store/control"
run_headless "$prog" "$link"
expect_eq "exit status after a refusal" "$status" 0
expect_eq "message and balloon lines" "$(cat "$work/stderr")" "vask: message: Disco lleno\\nreintente$retry_notice
vask: balloon: Envio de archivo: Ha fallado el envio del archivo rec01.mp3"
expect_eq "the run waits to try again" "$(cat "$work/waiting")" "vask: waiting: 1 recording, next attempt in 30 s"
expect_kept "refused recording stays" "$work/rec01.mp3" "$prog"

# The viewer missing: the recording is sent all the same.
rm -f "$store/control" "$prog/bin/vaskviewer" "$store/users/reader7/rec01.mp3"
run_headless "$prog" "$link"
expect_eq "balloon without a viewer" "$(cat "$work/stderr")" \
  "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
expect_stored "sent without a viewer" reader7 "$work/rec01.mp3"

finish
