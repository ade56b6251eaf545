#!/usr/bin/env bash
# vask.exe under Wine against the reference upload script: recordings go
# through WinINet and leave the cache, a refused chunk shows the server's reply
# in a box titled vask and keeps the recording, a local file error reaches the
# default error report, and the program ends 3000 ms after the job.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback 71)
start_upload_server "$address"
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"

# Three chunks and an empty recording: both stored by the server, both gone
# from the cache, the end 3000 ms after the job.
head -c 150000 /dev/urandom >"$work/rec01.mp3"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
: >"$prog/cache/Dictation/REC02.MP3"
"$wine" "$helpers/window_watcher.exe" balloon "$(windows_path "$work/balloon.txt")" 30000 >/dev/null 2>&1 &
balloon_watcher=$!
run_vask "$prog" "$link"
wait "$balloon_watcher"
expect_eq "exit status" "$status" 0
expect_eq "balloon" "$(cat "$work/balloon.txt" 2>/dev/null)" "El dictado ha sido guardado..."
expect_stored "server stored the recording" reader7 "$work/rec01.mp3"
[ -f "$store/users/reader7/REC02.MP3" ] && pass "server stored the empty recording" || fail "no empty recording"
expect_cache_empty "cache emptied" "$prog"
expect_between "ends 3000 ms after the job" "$((ended_ms - $(viewer_exit_ms "$prog")))" 3000 9000

# A refused chunk: the reply's text in a plain box, line breaks and all,
# without an icon; then the error balloon; the recording stays.
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
rm -f "$store/counter"
echo '1 reply Disco lleno\r\nreintente' >"$store/control"
watch_boxes vask "$work/refused.txt" 1 30000 press
rm -f "$work/balloon.txt"
"$wine" "$helpers/window_watcher.exe" balloon "$(windows_path "$work/balloon.txt")" 30000 >/dev/null 2>&1 &
balloon_watcher=$!
run_vask "$prog" "$link"
wait "$balloon_watcher"
expect_eq "error balloon" "$(cat "$work/balloon.txt" 2>/dev/null)" "Ha fallado el envio del archivo rec01.mp3"
watcher_result && pass "a box titled vask was shown" || fail "no box titled vask"
expect_eq "the refusal's box" "$(cat "$work/refused.txt" 2>/dev/null)" 'text=Disco lleno\r\nreintente
icon=0'
expect_kept "refused recording stays" "$work/rec01.mp3" "$prog"
expect_eq "exit status after a refusal" "$status" 0

# The viewer missing: the shell's box is dismissed, and the batch still runs.
rm -f "$store/control" "$store/users/reader7/rec01.mp3" "$prog/bin/vaskviewer.exe"
watch_boxes Error "$work/shell-box.txt" 1 30000 press
run_vask "$prog" "$link"
watcher_result && pass "the shell reported the missing viewer" || fail "no box of the shell"
expect_stored "sent without a viewer" reader7 "$work/rec01.mp3"
expect_cache_empty "cache emptied without a viewer" "$prog"
cp "$helpers/vaskviewer.exe" "$prog/bin/vaskviewer.exe"

# A local file error: a sparse recording of 3 GiB cannot be sent. The default
# error report shows the message with the stop icon; the program ends 3000 ms
# after the job although nobody dismisses the box.
truncate -s 3G "$prog/cache/Dictation/huge.mp3"
watch_boxes vask "$work/error.txt" 1 30000 leave
run_vask "$prog" "$link"
watcher_result && pass "the error report was shown" || fail "no error report"
expect_eq "the error report has the stop icon" "$(sed -n 's/^icon=//p' "$work/error.txt")" 1
expect_eq "the error report's text" "$(sed -n 's/^text=//p' "$work/error.txt")" \
  "Cannot send file \"$(windows_path "$prog")\\cache\\Dictation\\huge.mp3\". It holds 3221225472 bytes; recordings of 2 GiB or more are not sent."
expect_between "ends 3000 ms after the job with the box open" "$((ended_ms - $(viewer_exit_ms "$prog")))" 3000 9000
[ "$(stat -c %s "$prog/cache/Dictation/huge.mp3")" = 3221225472 ] && pass "the recording stays" \
  || fail "the recording changed"

finish
