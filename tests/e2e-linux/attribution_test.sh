#!/usr/bin/env bash
# Without a display: a recording goes under the radiologist who recorded it.
# Run 1 (userid readerA) leaves the recording its viewer made, as its server
# is down; run 2 (userid readerB, the same server, now up) stores it under
# readerA. A recording noted for another server waits for a run with that
# server, named in the message, and is sent nowhere else.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback 77)
other=$(free_loopback 78)
prog="$work/prog"
make_program "$prog"
export XDG_RUNTIME_DIR="$work/run" XDG_STATE_HOME="$work/state"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_STATE_HOME" "$work/new"
# The viewer stand-in leaves in the cache what waits in $work/new, as the
# real viewer leaves the recording it made.
cat >"$prog/bin/vaskviewer" <<VIEWER
#!/bin/sh
for f in "$work"/new/*.mp3; do [ -f "\$f" ] && mv "\$f" "$prog/cache/Dictation/"; done
sleep 0.3
exit 0
VIEWER
link() { echo "vask://$1/open?userid=$2&protocol=http:&rec=1&uid=1"; }

head -c 100000 /dev/urandom >"$work/dictA.mp3"
cp "$work/dictA.mp3" "$work/new/"
run_headless "$prog" "$(link "$address" readerA)"
expect_match "run 1: the server is down" "$(cat "$work/stderr")" 'balloon: Envio de archivo: Ha fallado el envio del archivo dictA\.mp3'
expect_kept "run 1: the recording stays" "$work/dictA.mp3" "$prog"

start_upload_server "$address"
run_headless "$prog" "$(link "$address" readerB)"
expect_eq "run 2: balloon" "$(cat "$work/stderr")" "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
expect_stored "run 2: stored under the radiologist who recorded it" readerA "$work/dictA.mp3"
[ ! -e "$store/users/readerB/dictA.mp3" ] && pass "run 2: not under the one who clicked" || fail "stored under readerB"
expect_eq "run 2: its record is gone" "$(ls -A "$XDG_STATE_HOME/vask")" ""

# Recorded for another server, which is down: a run with this server leaves it.
head -c 100000 /dev/urandom >"$work/dictC.mp3"
cp "$work/dictC.mp3" "$work/new/"
run_headless "$prog" "$(link "$other" readerA)"
expect_kept "other server down: the recording stays" "$work/dictC.mp3" "$prog"
note_connections
run_headless "$prog" "$(link "$address" readerB)"
expect_eq "another server's recording waits, named" "$(cat "$work/stderr")" \
  "vask: message: Estos dictados no se han enviado y siguen en la carpeta $prog/cache/Dictation:\\ndictC.mp3 (lo grabo un radiologo de otro servidor; espera a un envio a http://$other)"
expect_nothing_sent "another server's recording" "$work/dictC.mp3" "$prog"

finish
