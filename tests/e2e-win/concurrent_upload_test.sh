#!/usr/bin/env bash
# vask.exe under Wine: several processes on one program folder, against a
# slow upload script. One batch at a time sends from the folder: every
# recording is stored once, byte for byte, the requests of one recording are
# never interleaved with another's, and the cache ends empty, also when one of
# them has another LOCALAPPDATA. A vask killed in the middle of its upload
# holds up nobody.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
start_upload_server "$address"
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=http:&rec=1&uid=2"
mkdir -p "$work/sent"
cd "$work" || exit 1

# new_round DELAY_MS: an empty store, slowed per request, and nothing sent yet.
new_round() {
  fresh_store "$1"
  rm -f "$work"/sent/*
}
# recording NAME BYTES: a new recording in the cache, kept for comparison.
recording() {
  head -c "$2" /dev/urandom >"$work/sent/$1"
  cp "$work/sent/$1" "$prog/cache/Dictation/"
}
# start_vask: vask.exe in the background; its pid is added to pids.
start_vask() {
  timeout 60 "$wine" "$prog/vask.exe" "$link" >/dev/null 2>&1 &
  pids+=($!)
}
# check_store NAME: every recording stored once, whole, its requests together.
check_store() {
  local name=$1 i
  expect_each_exits_zero "$name" "${pids[@]}"
  expect_each_stored_once "$name" reader7 "$work"/sent/*
  expect_cache_empty "$name: cache emptied" "$prog"
}

# Two at once.
new_round 60
recording together-a.mp3 150000
recording together-b.mp3 200000
recording together-c.mp3 100000
pids=()
start_vask
start_vask
check_store together

# Two at once, one of them started with another LOCALAPPDATA (by a batch
# file, as Wine gives every process its prefix's own): the account's lock is
# where the shell's known folder is, so it is one lock still.
mkdir -p "$work/wineprefix/drive_c/elsewhere"
printf '@set LOCALAPPDATA=C:\\elsewhere\r\n@"%s" "%s"\r\n@exit /b %%errorlevel%%\r\n' \
  "$("$wine" winepath -w "$prog/vask.exe" 2>/dev/null)" "$link" >"$work/elsewhere.cmd"
new_round 20
recording environments.mp3 3000000
pids=()
start_vask
timeout 60 "$wine" cmd /c "$("$wine" winepath -w "$work/elsewhere.cmd" 2>/dev/null)" >/dev/null 2>&1 &
pids+=($!)
check_store "two environments"
expect_eq "two environments: nothing in the other LOCALAPPDATA" "$(ls -A "$work/wineprefix/drive_c/elsewhere")" ""

# Three, staggered; recordings arrive while the first one sends.
new_round 60
recording staggered-a.mp3 150000
recording staggered-b.mp3 200000
pids=()
start_vask
wait_for_requests 1 || fail "staggered: the first vask sent nothing"
recording staggered-c.mp3 100000
start_vask
sleep 0.5
recording staggered-d.mp3 70000
start_vask
check_store staggered

# A vask killed in the middle of its upload: the next one proceeds at once,
# and the recording arrives whole.
new_round 100
recording long.mp3 2000000
"$wine" "$prog/vask.exe" "$link" >/dev/null 2>&1 &
killed=$!
wait_for_requests 4 || fail "the vask to kill sent nothing"
kill -9 "$killed"
wait "$killed" 2>/dev/null
expect_cut_short "killed in the middle of its upload"
echo 0 >"$store/delay"
# Its first request is the recording's "start" again (a request of the
# killed one's may still be logged after the kill).
starts() { cut -f2 "$store/requests.log" | grep -cx start; }
before=$(starts)
started_ms=$(now_ms)
(cd "$work" && exec timeout 60 "$wine" "$prog/vask.exe" "$link" >/dev/null 2>&1) &
after_killed=$!
for _ in $(seq 600); do [ "$(starts)" -gt "$before" ] && break; sleep 0.1; done
first_ms=$(($(now_ms) - started_ms))
wine_ms=$(wine_start_ms)
wait "$after_killed"
expect_eq "after the killed one: exit status" "$?" 0
# At once, far below the 10 minutes a held lock would cost: its first
# request, less what a bare Wine start takes on this machine now.
expect_between "after the killed one: its first request, less a bare Wine start of $wine_ms ms" \
  "$((first_ms - wine_ms))" "$((0 - wine_ms))" 15000
expect_stored "after the killed one: stored whole" reader7 "$work/sent/long.mp3"
expect_cache_empty "after the killed one: cache emptied" "$prog"

finish
