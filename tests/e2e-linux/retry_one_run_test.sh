#!/usr/bin/env bash
# Without a display: one waiting run per server. A second failed link to the
# same server leaves its recordings to the run that waits and ends as before;
# a run for another server waits beside it; a new link once the server is back
# sends everything, and the waiting run's next attempt then finds nothing and
# ends. A recording that waiting cannot cure (2 GiB) alone ends the run as
# before, after its message.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
other=$(free_loopback)
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"
head -c 100000 /dev/urandom >"$work/rec01.mp3"
head -c 100000 /dev/urandom >"$work/rec02.mp3"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"

# The first failed run waits.
stderr_file="$work/stderr-first" start_headless "$prog" "$link"
first=$vask_pid
wait_for_line "$work/stderr-first" '^vask: waiting: ' 20 && pass "the first run waits" || fail "the first run does not wait"

# A second one for the same server ends as before: its message says nothing
# of trying again, its balloon tells the failure, 3000 ms after the job.
cp "$work/rec02.mp3" "$prog/cache/Dictation/"
stderr_file="$work/stderr-second" start_headless "$prog" "$link"
wait_for_end "$vask_pid" 20
expect_eq "the second run ends" "$status" 0
expect_eq "the second run does not wait" "$(grep -c '^vask: waiting: ' "$work/stderr-second")" 0
expect_match "its message is today's" "$(grep '^vask: message: ' "$work/stderr-second")" '^vask: message: 1 wininet error # 12029 [^\\]*$'
expect_match "its balloon tells the failure" "$(grep '^vask: balloon: ' "$work/stderr-second")" \
  '^vask: balloon: Envio de archivo: Ha fallado el envio del archivo rec0[12]\.mp3$'
kill -0 "$first" 2>/dev/null && pass "the first run still waits" || fail "the first run ended"

# A run for another server waits beside it, for its own: what its viewer
# records (the others are noted for the first server's radiologist).
head -c 30000 /dev/urandom >"$work/rec03.mp3"
cp "$prog/bin/vaskviewer" "$work/viewer.plain"
printf '#!/bin/sh\ncp "%s" "%s"\n' "$work/rec03.mp3" "$prog/cache/Dictation/rec03.mp3" >"$prog/bin/vaskviewer"
stderr_file="$work/stderr-other" start_headless "$prog" "vask://$other/open?userid=reader8&protocol=http:&rec=1&uid=2"
wait_for_line "$work/stderr-other" '^vask: waiting: ' 20 && pass "a run for another server waits too" \
  || fail "the run for another server does not wait"
expect_match "it waits for its own recording" "$("$prog/vask" --pending | grep '^rec03')" \
  "^rec03\\.mp3: 30000 bytes, .*anotado para reader8 en http://$other; espera porque el envio fallo: .*proximo intento"
end_waiting_run "$vask_pid" "$work/stderr-other"
expect_eq "it ends at the session's end" "$status" 0
cp "$work/viewer.plain" "$prog/bin/vaskviewer"
rm "$prog/cache/Dictation/rec03.mp3"

# The server is back and a new link sends first; the waiting run's attempt
# then finds nothing, and it ends without a balloon.
start_upload_server "$address"
stderr_file="$work/stderr-new" start_headless "$prog" "$link"
wait_for_end "$vask_pid" 20
expect_eq "the new link's run" "$status" 0
expect_eq "its balloon" "$(grep '^vask: balloon: ' "$work/stderr-new")" \
  "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
wait_for_end "$first" 40
expect_eq "the waiting run ends once nothing is left" "$status" 0
expect_eq "without a balloon but its first failure's" "$(grep -c '^vask: balloon: ' "$work/stderr-first")" 1
expect_each_stored_once "one waiting run and a new link" reader7 "$work/rec01.mp3" "$work/rec02.mp3"
expect_cache_empty "cache emptied" "$prog"

# 2 GiB alone: the message, and the run ends as before, without waiting.
truncate -s 2G "$prog/cache/Dictation/big.mp3"
run_headless "$prog" "$link"
expect_eq "2 GiB alone: exit status" "$status" 0
expect_match "2 GiB alone: its message" "$(cat "$work/stderr")" '^vask: message: .*big\.mp3 \(ocupa 2 GiB o mas\)'
expect_eq "2 GiB alone: no wait" "$(grep -c '^vask: waiting: ' "$work/stderr")" 0
bare_ms=$(bare_start_ms "$prog")
[ $((elapsed_ms - bare_ms)) -lt 3000 ] && pass "2 GiB alone: ends at once ($elapsed_ms ms, a bare start $bare_ms ms)" \
  || fail "2 GiB alone: took $elapsed_ms ms, a bare start $bare_ms ms"
rm -f "$prog/cache/Dictation/big.mp3"

finish
