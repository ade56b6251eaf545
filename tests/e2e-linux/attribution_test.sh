#!/usr/bin/env bash
# Without a display: a recording goes under the radiologist who recorded it.
# Run 1 (userid readerA) leaves the recording its viewer made, as its server
# is down; run 2 (userid readerB, the same server, now up) stores it under
# readerA. A recording noted for another server waits for a run with that
# server, named in the message, and is sent nowhere else. While a viewer is
# open, another run leaves what that viewer made for its run; two viewers of
# different users open at once make a recording that neither run sends.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
other=$(free_loopback)
prog="$work/prog"
make_program "$prog"
mkdir -p "$work/new"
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
expect_eq "run 2: its record is gone" "$(ls "$records" | grep -c '\.owner$')" 0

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
rm -f "$prog/cache/Dictation/dictC.mp3"

# Viewers that stay open until told: each waits for its own file to go.
cat >"$prog/bin/vaskviewer" <<VIEWER
#!/bin/sh
rec=\${1#*rec=}
rec=\${rec%%&*}
touch "$work/open-\$rec"
[ -f "$work/new-\$rec.mp3" ] && cp "$work/new-\$rec.mp3" "$prog/cache/Dictation/"
while [ -e "$work/open-\$rec" ]; do sleep 0.05; done
exit 0
VIEWER
link_rec() { echo "vask://$1/open?userid=$2&protocol=http:&rec=$3&uid=1"; }
start_vask() {  # start_vask USER REC: a vask in the background; its pid in vask_pid
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$prog/vask" "$(link_rec "$address" "$1" "$2")" \
    >/dev/null 2>"$work/stderr.$2" &
  vask_pid=$!
  for _ in $(seq 100); do [ -e "$work/open-$2" ] && return 0; sleep 0.1; done
  fail "the viewer of $2 did not open"
}
close_viewer() { rm -f "$work/open-$1"; }
# wait_for_record NAME USER|ambiguous: waits up to 30 s for a run to have
# noted the recording NAME as USER's, or as neither's.
wait_for_record() {
  local kind=owner line=$2
  [ "$2" = ambiguous ] && kind=ambiguous line=$1
  for _ in $(seq 300); do
    for record in "$records"/*."$kind"; do
      [ -f "$record" ] && grep -qxF "$1" "$record" && grep -qxF "$line" "$record" && return 0
    done
    sleep 0.1
  done
  fail "no record of $1 as $2"
}

# readerA's viewer is open and makes a recording; readerB's run, whose
# viewer closes meanwhile, sends it under readerA when readerA's run has
# noted it already, and otherwise leaves it for readerA's run (the unit
# tests take each way alone); it is never stored under readerB.
start_vask readerA 11
a_pid=$vask_pid
head -c 80000 /dev/urandom >"$work/dictD.mp3"
cp "$work/dictD.mp3" "$prog/cache/Dictation/"
wait_for_record dictD.mp3 readerA
start_vask readerB 12
close_viewer 12
wait "$vask_pid"
close_viewer 11
wait "$a_pid"
expect_stored "open viewer: sent under the user of the viewer that made it" readerA "$work/dictD.mp3"
[ ! -e "$store/users/readerB/dictD.mp3" ] && pass "open viewer: not under the other run's user" \
  || fail "open viewer: stored under readerB"
expect_cache_empty "open viewer: cache emptied" "$prog"

# Two viewers of different users open when a recording appears: neither
# run sends it, and both name it.
start_vask readerA 21
a_pid=$vask_pid
start_vask readerB 22
head -c 80000 /dev/urandom >"$work/dictE.mp3"
cp "$work/dictE.mp3" "$prog/cache/Dictation/"
wait_for_record dictE.mp3 ambiguous
close_viewer 21
wait "$a_pid"
close_viewer 22
wait "$vask_pid"
expect_kept "two viewers: the recording stays" "$work/dictE.mp3" "$prog"
[ ! -e "$store/users/readerA/dictE.mp3" ] && [ ! -e "$store/users/readerB/dictE.mp3" ] \
  && pass "two viewers: sent under neither" || fail "two viewers: sent"
for rec in 21 22; do
  expect_match "two viewers: run $rec names it" "$(cat "$work/stderr.$rec")" \
    'dictE\.mp3 \(estaban abiertos dos visores de radiologos distintos'
done

# A run whose viewer has closed is no open viewer while its batch sends: a
# recording that another run's viewer makes meanwhile is that run's alone.
rm -f "$prog/cache/Dictation/dictE.mp3"
fresh_store 200
head -c 400000 /dev/urandom >"$work/dictF.mp3"
cp "$work/dictF.mp3" "$prog/cache/Dictation/"
start_vask readerA 31
a_pid=$vask_pid
close_viewer 31
wait_for_requests 1 || fail "readerA's batch did not start"
head -c 80000 /dev/urandom >"$work/new-32.mp3"
start_vask readerB 32
wait_for_record new-32.mp3 readerB
close_viewer 32
wait "$a_pid"
wait "$vask_pid"
expect_stored "batch running: its recording under its user" readerA "$work/dictF.mp3"
expect_stored "batch running: the other viewer's recording under that viewer's user" readerB "$work/new-32.mp3"
expect_eq "batch running: no message" "$(cat "$work/stderr.32")" \
  "vask: balloon: Envio de archivo: El dictado ha sido guardado..."

finish
