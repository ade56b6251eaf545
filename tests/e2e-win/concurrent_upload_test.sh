#!/usr/bin/env bash
# vask.exe under Wine: several processes on one program folder, against a
# slow upload script. One batch at a time sends from the folder: every
# recording is stored once, byte for byte, the requests of one recording are
# never interleaved with another's, and the cache ends empty. A vask killed in
# the middle of its upload holds up nobody.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback 74)
start_upload_server "$address"
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=http:&rec=1&uid=2"
mkdir -p "$work/sent"
cd "$work" || exit 1

# fresh_store DELAY_MS: an empty store on the running server, slowed per request.
fresh_store() {
  rm -rf "$store" "$work"/sent/*
  mkdir -p "$store"
  echo "$1" >"$store/delay"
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
  local name=$1 file sent i
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}"
    expect_eq "$name: exit status of vask $((i + 1))" "$?" 0
  done
  for file in "$work"/sent/*; do
    sent=$(basename "$file")
    cmp -s "$file" "$store/users/reader7/$sent" && pass "$name: $sent stored" || fail "$name: $sent not stored whole"
    expect_eq "$name: $sent started once" "$(cut -f2,3 "$store/requests.log" | grep -cx "start	$sent")" 1
    expect_eq "$name: $sent saved once" "$(cut -f2,3 "$store/requests.log" | grep -cx "save	$sent")" 1
  done
  awk -F'\t' '$3 != last { if (seen[$3]++) { print "request " $1 " for " $3; bad = 1 } last = $3 } END { exit bad }' \
    "$store/requests.log" >"$work/interleaved" && pass "$name: no recording's requests interleaved" \
    || fail "$name: interleaved requests: $(cat "$work/interleaved")"
  expect_eq "$name: cache emptied" "$(ls -A "$prog/cache/Dictation")" ""
}
# requests: how many requests the server has had.
requests() { cat "$store/requests.log" 2>/dev/null | wc -l; }
wait_for_requests() {  # wait_for_requests N: up to 30 s
  for _ in $(seq 300); do [ "$(requests)" -ge "$1" ] && return 0; sleep 0.1; done
  return 1
}

# Two at once.
fresh_store 60
recording together-a.mp3 150000
recording together-b.mp3 200000
recording together-c.mp3 100000
pids=()
start_vask
start_vask
check_store together

# Three, staggered; recordings arrive while the first one sends.
fresh_store 60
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
fresh_store 100
recording long.mp3 2000000
"$wine" "$prog/vask.exe" "$link" >/dev/null 2>&1 &
killed=$!
wait_for_requests 4 || fail "the vask to kill sent nothing"
kill -9 "$killed"
wait "$killed" 2>/dev/null
expect_eq "killed in the middle of its upload" "$(cut -f2 "$store/requests.log" | sort -u | tr '\n' ' ')" "more start "
echo 0 >"$store/delay"
run_vask "$prog" "$link"
expect_eq "after the killed one: exit status" "$status" 0
expect_between "after the killed one: done" "$elapsed_ms" 0 15000
cmp -s "$work/sent/long.mp3" "$store/users/reader7/long.mp3" && pass "after the killed one: stored whole" \
  || fail "after the killed one: not stored whole"
expect_eq "after the killed one: cache emptied" "$(ls -A "$prog/cache/Dictation")" ""

finish
