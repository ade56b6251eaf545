#!/usr/bin/env bash
# Without a display: a run that waits for its server ends at once and loses
# nothing when the session ends (SIGTERM, SIGHUP; also the moment the run says
# that it waits) or when it is killed (SIGKILL): every recording stays byte
# for byte, and no chunk file and no half-written record is left. A later run
# takes over the wait; when the administrator's policy leaves the server out
# meanwhile, the next attempt sends nothing and the run ends.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"
head -c 200000 /dev/urandom >"$work/rec01.mp3"
head -c 1000 /dev/urandom >"$work/rec02.mp3"
cp "$work/rec01.mp3" "$work/rec02.mp3" "$prog/cache/Dictation/"
redirect="$(cd "$build_dir" && pwd)/tests/e2e-linux/policy_redirect.so"
export LD_PRELOAD="$redirect" VASK_TEST_POLICY_FILE="$work/policy.conf"

# expect_nothing_lost WHAT: both recordings as they were, no chunk file, no
# record written halfway, no run that waits.
expect_nothing_lost() {
  expect_kept "$1: rec01 byte for byte" "$work/rec01.mp3" "$prog"
  expect_kept "$1: rec02 byte for byte" "$work/rec02.mp3" "$prog"
  expect_eq "$1: no chunk file" "$(find "$XDG_RUNTIME_DIR" -name '*.TMP' | wc -l)" 0
  expect_eq "$1: no record written halfway" "$(find "$records" -name '*.new' | wc -l)" 0
  expect_eq "$1: no run waits" "$("$prog/vask" --pending | grep -c 'proximo intento')" 0
}

# The session's end while the run waits: it ends at once, of itself.
for signal in TERM HUP; do
  start_headless "$prog" "$link"
  wait_for_line "$work/stderr" '^vask: waiting: ' 20 || fail "SIG$signal: the run does not wait"
  kill -"$signal" "$vask_pid"
  sent=$(date +%s%N)
  wait_for_end "$vask_pid" 5
  took=$(( ($(date +%s%N) - sent) / 1000000 ))
  expect_eq "SIG$signal: the run ends of itself" "$status" 0
  # At once: not at its next attempt, 30 s on; a loaded machine's pause is no fault.
  [ "$took" -lt 3000 ] && pass "SIG$signal: at once ($took ms)" || fail "SIG$signal: ended after $took ms"
  expect_nothing_lost "SIG$signal"
done

# The session's end the moment the run says that it waits, as a script that
# ends it once it reads that line may end it: the wait has begun by then.
session_end="$(cd "$build_dir" && pwd)/tests/e2e-linux/session_end_at_wait.so"
LD_PRELOAD="$redirect $session_end" start_headless "$prog" "$link"
wait_for_end "$vask_pid" 20
expect_eq "SIGTERM as the run says that it waits: it ends of itself" "$status" 0
expect_eq "SIGTERM as the run says that it waits: it said so" "$(grep -c '^vask: waiting: ' "$work/stderr")" 1
expect_nothing_lost "SIGTERM as the run says that it waits"

# Killed while it waits.
start_headless "$prog" "$link"
wait_for_line "$work/stderr" '^vask: waiting: ' 20 || fail "SIGKILL: the run does not wait"
kill -KILL "$vask_pid"
wait_for_end "$vask_pid" 5
expect_eq "SIGKILL: killed" "$status" 137
expect_nothing_lost "SIGKILL"

# The next run waits in its place; the administrator then leaves the server
# out, and the server comes back: nothing more goes to it.
start_headless "$prog" "$link"
wait_for_line "$work/stderr" '^vask: waiting: ' 20 && pass "a later run takes over the wait" \
  || fail "the run after the killed one does not wait"
echo "AllowedServers=pacs.hospital.example" >"$work/policy.conf"
start_upload_server "$address"
wait_for_end "$vask_pid" 45
expect_eq "the attempt for a server no longer allowed ends the run" "$status" 0
expect_eq "nothing went to that server" "$(store_requests)" 0
expect_eq "no balloon but the first failure's and, once, what stays" "$(grep '^vask: balloon: ' "$work/stderr" | tail -n +2)" \
  "vask: balloon: Envio de archivo: vask ha dejado de intentar el envio: 2 dictados siguen en el equipo y se envia con el proximo enlace o el proximo inicio de sesion"
expect_nothing_lost "policy changed"

finish
