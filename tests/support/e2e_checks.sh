# Sourced by the end-to-end test libraries: a work folder removed at the end
# (with the upload servers, if any were started), checks that count failures,
# and the reference upload script storing into $work/store, with the checks of
# what it stored.
# Usage: source e2e_checks.sh WORK_PREFIX
work=$(mktemp -d "/tmp/$1-XXXXXX")
# Every process the test starts carries its mark. A process number is taken
# for one of the test's own only while its process carries the mark: on a
# machine that runs several suites at once the numbers come round again
# within a minute (pid_max 32768), and a number kept after its process ended
# may by then name another test's server or display.
export VASK_TEST_MARK=$work
# ours PID: PID is still a process this test started and that has not
# ended: one that carries the mark, or a child of this shell that has not
# yet started its program (its environment is still the shell's own, from
# before the mark).
ours() {
  [ -n "${1:-}" ] || return 1
  grep -qzxF "VASK_TEST_MARK=$VASK_TEST_MARK" "/proc/$1/environ" 2>/dev/null && return 0
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  set -- ${stat##*) }  # after the program's name: the state, then the parent
  [ "$1" != Z ] && { [ "$2" = "$$" ] || [ "$2" = "$BASHPID" ]; }
}
# kill_ours [-SIGNAL] PID...: signals each PID that is still the test's own.
kill_ours() {
  local signal=-TERM pid
  [[ ${1:-} == -* ]] && { signal=$1; shift; }
  for pid; do ours "$pid" && kill "$signal" "$pid" 2>/dev/null; done
  return 0
}
server_pid=
other_server_pid=
failures=0

# cleanup_first: commands cleanup runs before anything else (a test library's
# own, such as ending a Wine prefix's server).
cleanup_first=()
cleanup() {
  local pid step
  for step in ${cleanup_first[@]+"${cleanup_first[@]}"}; do eval "$step"; done
  for pid in $server_pid $other_server_pid ${redirect_server_pids[@]+"${redirect_server_pids[@]}"}; do ours "$pid" && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  release_loopbacks
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
finish() { [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }; echo "all checks passed"; }

expect_eq() {  # expect_eq WHAT ACTUAL EXPECTED
  if [ "$2" == "$3" ]; then pass "$1"; else fail "$1: got [$2], expected [$3]"; fi
}

expect_match() {  # expect_match WHAT TEXT REGEX
  if [[ $2 =~ $3 ]]; then pass "$1"; else fail "$1: [$2] does not match [$3]"; fi
}

source "$(dirname "${BASH_SOURCE[0]}")/upload_server.sh"

# start_upload_server ADDRESS: the reference upload script on ADDRESS:80,
# storing into $work/store.
start_upload_server() {
  store="$work/store"
  serve_uploads "$1" "$store" "$work/php.log" || exit 1
}

# start_other_upload_server ADDRESS: a second one on ADDRESS:80, storing into
# $work/other-store, for links that must not reach it.
start_other_upload_server() {
  local first=$server_pid
  serve_uploads "$1" "$work/other-store" "$work/other-php.log" || exit 1
  other_server_pid=$server_pid
  server_pid=$first
}

# start_redirect_server ADDRESS: one more upload server on ADDRESS:80, which
# answers as redirect_to tells it; it stores into $work/redirect-ADDRESS.
redirect_server_pids=()
start_redirect_server() {
  local first=$server_pid
  serve_uploads "$1" "$work/redirect-$1" "$work/redirect-$1.log" || exit 1
  redirect_server_pids+=("$server_pid")
  server_pid=$first
}
# redirect_to ADDRESS STATUS TARGET: the redirect server at ADDRESS answers
# every request with STATUS and Location TARGET.
redirect_to() { echo "$2 $3" >"$work/redirect-$1/redirect"; }

# connections: how many connections the upload servers have accepted so far.
connections() { cat "$work/php.log" "$work/other-php.log" 2>/dev/null | grep -c Accepted; }
# note_connections: remembers that count for the checks of what was sent since.
note_connections() { connections_before=$(connections); }

# fresh_store DELAY_MS: an empty store on the running server, which then
# waits DELAY_MS before each reply.
fresh_store() {
  rm -rf "$store"
  mkdir -p "$store"
  echo "$1" >"$store/delay"
}

# store_requests: how many requests the server has logged.
store_requests() { cat "$store/requests.log" 2>/dev/null | wc -l; }
# wait_for_requests N: until the server has logged N requests, up to 30 s.
wait_for_requests() {
  for _ in $(seq 300); do [ "$(store_requests)" -ge "$1" ] && return 0; sleep 0.1; done
  return 1
}

# wait_for_sent USER FILE PROGRAM: waits up to 60 s for the server to hold
# FILE for USER and for PROGRAM's cache to be empty.
wait_for_sent() {
  for _ in $(seq 600); do
    [ -f "$store/users/$1/$(basename "$2")" ] && [ -z "$(ls -A "$3/cache/Dictation")" ] && return 0
    sleep 0.1
  done
  return 1
}

# expect_stored WHAT USER FILE: the server holds FILE for USER byte for byte.
expect_stored() {
  cmp -s "$3" "$store/users/$2/$(basename "$3")" && pass "$1" || fail "$1: not stored byte for byte"
}

# expect_kept WHAT FILE PROGRAM: FILE still waits, unchanged, in the cache
# of the program folder PROGRAM.
expect_kept() {
  cmp -s "$2" "$3/cache/Dictation/$(basename "$2")" && pass "$1" || fail "$1: changed or gone from the cache"
}

# expect_cache_empty WHAT PROGRAM: nothing waits in PROGRAM's cache.
expect_cache_empty() { expect_eq "$1" "$(ls -A "$2/cache/Dictation")" ""; }

# expect_nothing_sent WHAT FILE PROGRAM: no connection reached either server
# since note_connections, and FILE still waits in PROGRAM's cache.
expect_nothing_sent() {
  expect_eq "$1: connections to either server" "$(connections)" "$connections_before"
  expect_kept "$1: the recording stays" "$2" "$3"
}

# expect_sent WHAT USER FILE PROGRAM: a server was reached since
# note_connections, it holds FILE for USER, and PROGRAM's cache is empty.
expect_sent() {
  [ "$(connections)" -gt "$connections_before" ] && pass "$1: the server was reached" || fail "$1: no connection"
  expect_stored "$1: stored" "$2" "$3"
  expect_cache_empty "$1: cache emptied" "$4"
}

# expect_each_exits_zero WHAT PID...: waits for each program started in the
# background; each ends with status 0.
expect_each_exits_zero() {
  local what=$1 i=0 pid
  shift
  for pid in "$@"; do
    i=$((i + 1))
    wait "$pid"
    expect_eq "$what: exit status of vask $i" "$?" 0
  done
}

# expect_each_stored_once WHAT USER FILE...: the server holds each FILE for
# USER byte for byte, started and saved once; the requests of one recording
# never interleave with another's.
expect_each_stored_once() {
  local what=$1 user=$2 file sent
  shift 2
  for file in "$@"; do
    sent=$(basename "$file")
    expect_stored "$what: $sent stored" "$user" "$file"
    expect_eq "$what: $sent started once" "$(cut -f2,3 "$store/requests.log" | grep -cx "start	$sent")" 1
    expect_eq "$what: $sent saved once" "$(cut -f2,3 "$store/requests.log" | grep -cx "save	$sent")" 1
  done
  awk -F'\t' '$3 != last { if (seen[$3]++) { print "request " $1 " for " $3; bad = 1 } last = $3 } END { exit bad }' \
    "$store/requests.log" >"$work/interleaved" && pass "$what: no recording's requests interleaved" \
    || fail "$what: interleaved requests: $(cat "$work/interleaved")"
}

# expect_cut_short WHAT: the store holds the start and chunks of an upload
# that never came to its save.
expect_cut_short() {
  expect_eq "$1" "$(cut -f2 "$store/requests.log" | sort -u | tr '\n' ' ')" "more start "
}
