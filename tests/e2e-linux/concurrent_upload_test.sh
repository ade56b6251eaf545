#!/usr/bin/env bash
# Without a display: several vask processes on one program folder, against a
# slow upload script. One batch at a time sends from the folder: every
# recording is stored once, byte for byte, the requests of one recording are
# never interleaved with another's, and the cache ends empty. A vask killed in
# the middle of its upload holds up nobody.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
start_upload_server "$address"
prog="$work/prog"
make_program "$prog"
mkdir -p "$work/new" "$work/old"
# Like the real viewer, the stand-in leaves a recording in the cache: the one
# named after the link's record. It then stays open until every recording
# that waits in $work/new is in the cache and noted as its run's: each batch
# lists the folder once its own viewer has closed, and so never meets a
# recording that another viewer left but its run has not noted yet, which it
# would rightly leave to that run.
cat >"$prog/bin/vaskviewer" <<VIEWER
#!/bin/sh
rec=\${1#*rec=}
rec=\${rec%%&*}
[ -f "$work/new/\$rec.mp3" ] || exit 0
cp "$work/new/\$rec.mp3" "$prog/cache/Dictation/"
for _ in \$(seq 300); do
  noted=yes
  for f in "$work"/new/*.mp3; do
    grep -qsFx "\${f##*/}" "$records"/*.owner || noted=no
  done
  [ \$noted = yes ] && exit 0
  sleep 0.1
done
exit 0
VIEWER
cd "$work" || exit 1

link() { echo "vask://$address/open?userid=reader7&protocol=http:&rec=$1&uid=1"; }

# start_vask REC: a vask in the background for record REC; its pid is added to pids.
start_vask() {
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$prog/vask" "$(link "$1")" >/dev/null 2>"$work/stderr.$1" &
  pids+=($!)
}

# scenario NAME COUNT STAGGER: two recordings wait in the cache, COUNT vasks
# start STAGGER seconds apart, and the viewer of each adds one more.
scenario() {
  local name=$1 count=$2 stagger=$3 i
  fresh_store 60
  rm -f "$work"/new/* "$work"/old/*
  head -c 150000 /dev/urandom >"$work/old/$name-a.mp3"
  head -c 200000 /dev/urandom >"$work/old/$name-b.mp3"
  cp "$work"/old/* "$prog/cache/Dictation/"
  for i in $(seq "$count"); do head -c 100000 /dev/urandom >"$work/new/$name-$i.mp3"; done

  pids=()
  for i in $(seq "$count"); do
    start_vask "$name-$i"
    sleep "$stagger"
  done
  expect_each_exits_zero "$name" "${pids[@]}"

  expect_each_stored_once "$name" reader7 "$work"/old/* "$work"/new/*
  expect_cache_empty "$name: cache emptied" "$prog"
  expect_eq "$name: nothing but balloons reported" \
    "$(cat "$work"/stderr.* | grep -v '^vask: balloon: Envio de archivo: El dictado ha sido guardado...$')" ""
  rm -f "$work"/stderr.*
}

scenario together 2 0
scenario staggered 3 0.4

# A vask killed in the middle of its upload: the next one proceeds at once,
# and the recording arrives whole.
fresh_store 100
head -c 2000000 /dev/urandom >"$work/long.mp3"
cp "$work/long.mp3" "$prog/cache/Dictation/"
env -u DISPLAY -u WAYLAND_DISPLAY "$prog/vask" "$(link none)" >/dev/null 2>&1 &
killed=$!
wait_for_requests 4
kill -9 "$killed"
wait "$killed" 2>/dev/null
expect_cut_short "killed in the middle of its upload"
echo 0 >"$store/delay"
# At once, far below the 10 minutes a held lock would cost: timed to its
# first request, the recording's "start" again (a request of the killed
# one's may still be logged after the kill).
starts() { cut -f2 "$store/requests.log" | grep -cx start; }
before=$(starts)
started=$(date +%s%N)
start_headless "$prog" "$(link none)"
for _ in $(seq 300); do [ "$(starts)" -gt "$before" ] && break; sleep 0.1; done
first_ms=$(( ($(date +%s%N) - started) / 1000000 ))
wait_for_end "$vask_pid" 60
expect_eq "after the killed one: exit status" "$status" 0
expect_eq "after the killed one: balloon" "$(cat "$work/stderr")" \
  "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
[ "$first_ms" -lt 10000 ] && pass "after the killed one: its first request after $first_ms ms" \
  || fail "after the killed one: its first request after $first_ms ms"
expect_stored "after the killed one: stored whole" reader7 "$work/long.mp3"
expect_cache_empty "after the killed one: cache emptied" "$prog"

finish
