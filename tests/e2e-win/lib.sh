# Shared steps of the end-to-end tests of vask.exe under Wine: a program folder
# of its own for each case, the viewer stand-in, the window watcher, bounded
# runs and checks. Usage: source lib.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build_dir=$1
source_dir=$2
helpers=$build_dir/tests/e2e-win
source "$source_dir/tests/support/wine.sh"
source "$source_dir/tests/support/e2e_checks.sh" vask-e2e-win

# A prefix of this test's own, on a display of its own, so that no other
# test's windows, tray or registry are seen here: a copy of the one the
# wine_prefix fixture made.
prefix_script=$source_dir/tests/support/wine_prefix.sh
cleanup_first+=('bash "$prefix_script" down "$work" wineprefix')
env -u DISPLAY bash "$prefix_script" up "$work" wineprefix "$build_dir/wineprefix" || exit 1
use_wine_prefix "$work/wineprefix" || exit 1

expect_between() {  # expect_between WHAT VALUE LOW HIGH
  if [ "$2" -ge "$3" ] && [ "$2" -lt "$4" ]; then pass "$1 ($2 ms)"; else fail "$1: $2 ms, expected $3..$4"; fi
}

now_ms() { date +%s%3N; }

# wine_start_ms: how long Wine takes at this moment to start and end a program
# that does nothing (the window watcher's usage line): the part of a run's
# time that the machine's load decides, not vask.
wine_start_ms() {
  local start
  start=$(now_ms)
  (cd "$work" && timeout 60 "$wine" "$helpers/window_watcher.exe" >/dev/null 2>&1)
  echo $(($(now_ms) - start))
}

# make_program DIR: DIR/vask.exe, the viewer stand-in DIR/bin/vaskviewer.exe
# (its record is DIR/bin/received.txt) and an empty DIR/cache/Dictation.
make_program() {
  mkdir -p "$1/bin" "$1/cache/Dictation"
  cp "$build_dir/vask.exe" "$1/vask.exe"
  cp "$helpers/vaskviewer.exe" "$1/bin/vaskviewer.exe"
}

# viewer_behaviour DIR EXIT_CODE STAY_MS
viewer_behaviour() { echo "$2 $3" >"$1/bin/behaviour.txt"; }

# viewer_runs DIR: how many times the viewer ran; viewer_command_line DIR: the
# command line it got last; viewer_exit_ms DIR: when it exited last.
viewer_runs() { [ -f "$1/bin/received.txt" ] && wc -l <"$1/bin/received.txt" || echo 0; }
viewer_command_line() { tail -n 1 "$1/bin/received.txt" 2>/dev/null | cut -f2-; }
viewer_exit_ms() { tail -n 1 "$1/bin/received.txt" 2>/dev/null | cut -f1; }

# wait_for_viewer: waits up to 30 s for a viewer stand-in to run in this
# test's prefix; returns 1 if none did.
wait_for_viewer() {
  local pid
  for _ in $(seq 300); do
    for pid in $(pgrep -f 'vaskviewer\.exe'); do
      grep -qzxF "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null && return 0
    done
    sleep 0.1
  done
  return 1
}

# run_vask DIR [ARG...]: runs DIR/vask.exe under Wine, at most 60 s; sets
# status, started_ms, ended_ms and elapsed_ms.
run_vask() {
  local dir=$1; shift
  started_ms=$(now_ms)
  (cd "$work" && timeout 60 "$wine" "$dir/vask.exe" "$@" >/dev/null 2>&1)
  status=$?
  ended_ms=$(now_ms)
  elapsed_ms=$((ended_ms - started_ms))
}

# watch_boxes TITLE OUT COUNT TIMEOUT_MS press|leave: the window watcher in
# the background; its pid in watcher_pid. Its findings are appended to OUT.
watch_boxes() {
  "$wine" "$helpers/window_watcher.exe" box "$1" "$(windows_path "$2")" "$3" "$4" "$5" >/dev/null 2>&1 &
  watcher_pid=$!
}
# watcher_result: waits for the watcher (bounded by its own time-out); its exit status.
watcher_result() { wait "$watcher_pid"; }


# start_vask DIR [ARG...]: DIR/vask.exe under Wine in the background; sets
# vask_pid and started_ms.
start_vask() {
  local dir=$1; shift
  started_ms=$(now_ms)
  (cd "$work" && exec "$wine" "$dir/vask.exe" "$@" >/dev/null 2>&1) &
  vask_pid=$!
}

# wait_for_vask SECONDS: until the program start_vask started has ended, at
# most SECONDS (then it is killed, status 124); sets status and ended_ms.
wait_for_vask() {
  local i
  for i in $(seq $(($1 * 10))); do ours "$vask_pid" || break; sleep 0.1; done
  if ours "$vask_pid"; then kill -9 "$vask_pid"; wait "$vask_pid" 2>/dev/null; status=124
  else wait "$vask_pid"; status=$?; fi
  ended_ms=$(now_ms)
}

# wait_for_waiting DIR SECONDS: until DIR/vask.exe --pending says that a run
# tries a recording again, at most SECONDS; 1 when it never did. Its report
# is left in $work/pending.
wait_for_waiting() {
  local deadline=$(( $(now_ms) + $2 * 1000 ))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    (cd "$work" && "$wine" "$1/vask.exe" --pending >"$work/pending" 2>/dev/null)
    grep -q 'proximo intento' "$work/pending" && return 0
    sleep 0.5
  done
  return 1
}

# end_session: ends the session for vask's main form as Windows does
# (WM_QUERYENDSESSION, then WM_ENDSESSION); the form's answer goes to
# $work/endsession.txt.
end_session() {
  "$wine" "$helpers/window_watcher.exe" endsession "$(windows_path "$work/endsession.txt")" 30000 >/dev/null 2>&1
}

# end_waiting_run DIR: once DIR's run says that it waits to try again, ends
# it as the session's end does, so that a test of a failure does not wait for
# the next attempt; sets status.
end_waiting_run() {
  wait_for_waiting "$1" 30 || fail "the run did not say that it waits"
  end_session || fail "the session's end did not reach the form"
  wait_for_vask 10
}

# The sentence that a failure's message gains when the run waits to try
# again, as the window watcher writes a box's text (its line break as \n).
retry_notice='\nvask lo intentara de nuevo por si solo dentro de 30 segundos y, si sigue sin poder, durante 12 horas; no hace falta volver a abrir el enlace.'
