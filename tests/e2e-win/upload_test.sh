#!/usr/bin/env bash
# vask.exe under Wine against the reference upload script: recordings go
# through WinINet and leave the cache, a refused chunk shows the server's reply
# in a box titled vask and keeps the recording, a recording too large to send
# stays and is named in a box, a vask killed in the middle of an upload leaves
# no chunk file where it was started, and the program ends 3000 ms after the
# job.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
start_upload_server "$address"
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"

# Three chunks and an empty recording: both stored by the server, both gone
# from the cache, the end 3000 ms after the job.
head -c 150000 /dev/urandom >"$work/rec01.mp3"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
: >"$prog/cache/Dictation/REC02.MP3"
"$wine" "$helpers/window_watcher.exe" balloon "$(windows_path "$work/balloon.txt")" 90000 >/dev/null 2>&1 &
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
# without an icon, with when vask tries again; then the error balloon; the
# recording stays, and the run waits to try again (ended here as the
# session's end does, once it says so).
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
rm -f "$store/counter"
echo '1 reply Disco lleno\r\nreintente' >"$store/control"
watch_boxes vask "$work/refused.txt" 1 90000 press
rm -f "$work/balloon.txt"
"$wine" "$helpers/window_watcher.exe" balloon "$(windows_path "$work/balloon.txt")" 90000 >/dev/null 2>&1 &
balloon_watcher=$!
start_vask "$prog" "$link"
wait "$balloon_watcher"
expect_eq "error balloon" "$(cat "$work/balloon.txt" 2>/dev/null)" "Ha fallado el envio del archivo rec01.mp3"
watcher_result && pass "a box titled vask was shown" || fail "no box titled vask"
end_waiting_run "$prog"
expect_eq "the refusal's box" "$(cat "$work/refused.txt" 2>/dev/null)" "text=Disco lleno\\r\\nreintente$retry_notice
icon=0"
expect_kept "refused recording stays" "$work/rec01.mp3" "$prog"
expect_eq "exit status after a refusal" "$status" 0

# The viewer missing: the shell's box is dismissed, and the batch still runs.
rm -f "$store/control" "$store/users/reader7/rec01.mp3" "$prog/bin/vaskviewer.exe"
watch_boxes Error "$work/shell-box.txt" 1 90000 press
run_vask "$prog" "$link"
watcher_result && pass "the shell reported the missing viewer" || fail "no box of the shell"
expect_stored "sent without a viewer" reader7 "$work/rec01.mp3"
expect_cache_empty "cache emptied without a viewer" "$prog"
cp "$helpers/vaskviewer.exe" "$prog/bin/vaskviewer.exe"

# A recording that can't be sent for a reason of its own: a sparse
# recording of 3 GiB stays and is named in a plain box; with nothing else to
# try, the program ends as with an empty folder, without a balloon.
truncate -s 3G "$prog/cache/Dictation/huge.mp3"
watch_boxes vask "$work/left.txt" 1 90000 press
run_vask "$prog" "$link"
watcher_result && pass "the box naming it was shown" || fail "no box naming it"
expect_eq "the box has no icon" "$(sed -n 's/^icon=//p' "$work/left.txt")" 0
expect_eq "the box's text" "$(sed -n 's/^text=//p' "$work/left.txt")" \
  "Estos dictados no se han enviado y siguen en la carpeta $(windows_path "$prog")\\cache\\Dictation:\\nhuge.mp3 (ocupa 2 GiB o mas)"
expect_eq "exit status with a recording left" "$status" 0
[ "$(stat -c %s "$prog/cache/Dictation/huge.mp3")" = 3221225472 ] && pass "the recording stays" \
  || fail "the recording changed"

# Chunk files go to the user's own temporary folder, never the folder vask
# was started in: a vask killed while it waits for its second chunk's reply
# leaves none there, and the next run sends the recording whole.
rm -f "$prog/cache/Dictation/huge.mp3" "$store/counter" "$store/users/reader7/rec01.mp3"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
echo '2 sleep 4' >"$store/control"
logged=$(store_requests)
cd "$work" || exit 1
"$wine" "$prog/vask.exe" "$link" >/dev/null 2>&1 &
killed=$!
cd - >/dev/null || exit 1
wait_for_requests $((logged + 2)) || fail "the second chunk never came"
# The second chunk's file stays in the user's temporary folder until its
# reply: vask is killed with it there.
for _ in $(seq 100); do
  find "$WINEPREFIX/drive_c/users" -ipath '*/temp/vask/*.tmp' 2>/dev/null | grep -q . && break
  sleep 0.05
done
kill -KILL "$killed"
wait "$killed" 2>/dev/null
expect_eq "killed: no chunk file in the working directory" "$(ls "$work" | grep -ci '\.tmp$')" 0
expect_kept "killed: the recording stays" "$work/rec01.mp3" "$prog"
rm -f "$store/control"
run_vask "$prog" "$link"
expect_stored "after the kill: the next run sends it whole" reader7 "$work/rec01.mp3"
expect_eq "after the kill: still no chunk file in the working directory" "$(ls "$work" | grep -ci '\.tmp$')" 0

finish
