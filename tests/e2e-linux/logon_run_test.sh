#!/usr/bin/env bash
# Without a display: the logon run (vask --send-pending) and the report of
# what waits (vask --pending). With nothing noted the logon run ends within a
# second and shows nothing. A recording noted for a radiologist and server by
# a run that was killed (the workstation restarted) goes at the next logon to
# that server, under that radiologist; one without a note waits for a link.
# --pending lists each with its reason, changes nothing, and says by its exit
# status whether anything waits.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
prog="$work/prog"
make_program "$prog"

# Nothing at all.
run_headless "$prog" --pending
expect_eq "--pending on an empty folder: exit 0" "$status" 0
# What a start and a look at the folder cost at this moment: seconds on a
# loaded machine.
listed_ms=$elapsed_ms
run_headless "$prog" --send-pending
expect_eq "logon run with nothing noted: exit 0" "$status" 0
expect_eq "it shows nothing" "$(cat "$work/stderr")" ""
[ "$elapsed_ms" -lt $((listed_ms + 1000)) ] \
  && pass "it ends within a second of a run that lists the folder ($elapsed_ms ms, $listed_ms ms)" \
  || fail "it took $elapsed_ms ms, a run that lists the folder $listed_ms ms"

# A recording made before this version's notes, and one the viewer of a
# link makes while the server is down; that run is killed while it waits.
head -c 5000 /dev/urandom >"$work/old.mp3"
head -c 90000 /dev/urandom >"$work/rec05.mp3"
cp "$work/old.mp3" "$prog/cache/Dictation/"
run_headless "$prog" --send-pending
expect_eq "logon run with only a recording noted for nobody: exit 0" "$status" 0
expect_eq "it shows nothing either" "$(cat "$work/stderr")" ""
expect_kept "the recording noted for nobody stays" "$work/old.mp3" "$prog"
# It comes back once the link's run has ended: a click notes what it finds.
rm "$prog/cache/Dictation/old.mp3"
cat >"$prog/bin/vaskviewer" <<VIEWER
#!/bin/sh
cp "$work/rec05.mp3" "$prog/cache/Dictation/rec05.mp3"
sleep 0.5
VIEWER
start_headless "$prog" "vask://$address/open?userid=reader9&protocol=http:&rec=5&uid=6"
wait_for_line "$work/stderr" '^vask: waiting: ' 20 || fail "the link's run does not wait"
kill -KILL "$vask_pid"
wait "$vask_pid" 2>/dev/null
cp "$work/old.mp3" "$prog/cache/Dictation/"

run_headless "$prog" --pending
expect_eq "--pending with recordings: exit 1" "$status" 1
(cd "$work" && "$prog/vask" --pending >"$work/pending")
expect_match "--pending: the noted one, for whom and where, and that no run tries it now" \
  "$(grep '^rec05' "$work/pending")" \
  "^rec05\\.mp3: 90000 bytes, grabado hace [0-9]+ min, anotado para reader9 en http://$address; espera porque ningun vask lo esta intentando ahora"
expect_match "--pending: the one noted for nobody waits for a link" "$(grep '^old' "$work/pending")" \
  '^old\.mp3: 5000 bytes, grabado hace [0-9]+ min, sin anotar; espera porque nadie lo tiene anotado; lo envia el proximo enlace'
expect_eq "--pending lists the two" "$(wc -l <"$work/pending")" 2
expect_kept "--pending changes nothing" "$work/rec05.mp3" "$prog"

# The next logon, with the server up.
start_upload_server "$address"
run_headless "$prog" --send-pending
expect_eq "logon run: exit status" "$status" 0
expect_eq "logon run: its balloon" "$(grep '^vask: balloon: ' "$work/stderr")" \
  "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
expect_stored "logon run: the noted recording went to its server under its radiologist" reader9 "$work/rec05.mp3"
expect_kept "logon run: the recording noted for nobody waits for a link" "$work/old.mp3" "$prog"
expect_eq "logon run: nothing else was sent" "$(cut -f3 "$store/requests.log" | sort -u)" "rec05.mp3"
expect_eq "logon run: no viewer started" "$(cat "$prog/viewer.out" 2>/dev/null)" ""
run_headless "$prog" --pending
expect_eq "--pending after the logon run: the one noted for nobody still waits" "$status" 1

finish
