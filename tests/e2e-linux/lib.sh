# Shared steps of the end-to-end tests: a program folder of its own for each
# test, the real vask in it, a viewer stand-in, bounded runs and checks.
# Usage: source lib.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

# Each test is an account of its own: its home and its runtime and cache
# folders are in its work folder, so that tests side by side never meet in a
# lock, a chunk folder, a viewer's entry or a registration. vask keeps its
# records, waiting entries and locks in the account's home as the user
# database has it, which no variable moves: so the test runs again in a mount
# namespace of its own (the same command line, from /proc), where its work
# folder's home is mounted over the account's home, and the user database is
# a copy of its own, to which add_account adds accounts.
if [ -z "${VASK_E2E_OWN_HOME:-}" ]; then
  mapfile -d '' -t own_command </proc/$$/cmdline
  export VASK_E2E_OWN_HOME=1
  for own_unshare in "unshare --mount --propagation private" "unshare -Ur --mount --propagation private"; do
    $own_unshare true 2>/dev/null && exec $own_unshare "${own_command[@]}"
  done
  echo "SKIP: no private mount namespace for the test's own home (needs root or user namespaces)"
  exit 77
fi

build_dir=$1
source_dir=$2
source "$source_dir/tests/support/e2e_checks.sh" vask-e2e

account_home=$(getent passwd "$(id -u)" | cut -d: -f6)
[ -d "$account_home" ] || { echo "SKIP: the account has no home folder in the user database"; exit 77; }
mkdir -p "$work/home" && mount --bind "$work/home" "$account_home" \
  || { echo "SKIP: the account's home cannot be mounted over"; exit 77; }
cp /etc/passwd "$work/passwd" && mount --bind "$work/passwd" /etc/passwd \
  || { echo "SKIP: the user database cannot be mounted over"; exit 77; }
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
unset XDG_STATE_HOME XDG_CACHE_HOME XDG_CONFIG_HOME XDG_DATA_HOME
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# The account's records, waiting entries and locks, so that checks can look
# into them.
records="$HOME/.local/state/vask"

# add_account UID GID HOME: an account of that number in the test's user
# database, with that group and home, so that a run as that account finds
# its home (the folder must be made by the test, the account's own).
add_account() {
  echo "vask-test-$1:x:$1:$2::$3:/usr/sbin/nologin" >>"$work/passwd"
}

# make_program DIR: DIR/vask, a viewer stand-in DIR/bin/vaskviewer that writes
# the arguments it got, one per line, to DIR/viewer.out (and each ended by a
# zero byte to DIR/viewer.args), and an empty DIR/cache/Dictation.
make_program() {
  mkdir -p "$1/bin" "$1/cache/Dictation"
  cp "$build_dir/vask" "$1/"
  cat >"$1/bin/vaskviewer" <<'VIEWER'
#!/bin/sh
printf '%s\n' "$@" > "$(dirname "$0")/../viewer.out"
printf '%s\0' "$@" > "$(dirname "$0")/../viewer.args"
VIEWER
  chmod +x "$1/bin/vaskviewer"
}

# run_headless DIR [ARG...]: runs DIR/vask without a display, at most 30 s
# (then it is killed, status 124); sets status, elapsed_ms and the file
# $work/stderr. A run that waits to try its batch again is ended as the
# session's end does (SIGTERM) once it says so; its waiting lines go to
# $work/waiting instead of $work/stderr, and waited is yes.
run_headless() {
  local dir=$1; shift
  local start=$(date +%s%N) pid i
  (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY "$dir/vask" "$@" 2>"$work/stderr.all" >/dev/null) &
  pid=$!
  waited=no
  for i in $(seq 300); do
    ours "$pid" || break
    if grep -q '^vask: waiting: ' "$work/stderr.all" 2>/dev/null; then
      waited=yes
      kill -TERM "$pid"
      break
    fi
    sleep 0.1
  done
  for i in $(seq 100); do ours "$pid" || break; sleep 0.1; done
  if ours "$pid"; then
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
    status=124
  else
    wait "$pid"
    status=$?
  fi
  elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  grep '^vask: waiting: ' "$work/stderr.all" >"$work/waiting"
  grep -v '^vask: waiting: ' "$work/stderr.all" >"$work/stderr"
  rm -f "$work/stderr.all"
}

# bare_start_ms DIR: how long DIR/vask takes at this moment to start, list
# what waits (--pending) and end, with no display: the part of a run's time
# that the machine's load decides, not the run.
bare_start_ms() {
  local start
  start=$(date +%s%N)
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$1/vask" --pending >/dev/null 2>&1)
  echo $(( ($(date +%s%N) - start) / 1000000 ))
}

# The sentence that a failure's message gains when the run waits to try
# again, as a report line writes it (its line break as \n).
retry_notice='\nvask lo intentara de nuevo por si solo dentro de 30 segundos y, si sigue sin poder, durante 12 horas; no hace falta volver a abrir el enlace.'

# with_display: DISPLAY names an Xvfb of this test's own, so that no other
# test's windows are found there, and none of this test's elsewhere.
with_display() {
  exec 5< <(Xvfb -displayfd 6 -screen 0 1024x768x24 -nolisten tcp 6>&1 >/dev/null 2>&1 & echo "pid $!"; wait)
  local line number= pid=
  while read -t 10 -r line <&5; do
    case $line in pid*) pid=${line#pid } ;; *) number=$line; break ;; esac
  done
  [ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
  xvfb_pid=$pid
  trap 'kill_ours "$xvfb_pid"; cleanup' EXIT
  export DISPLAY=:$number
}

# wait_for_box PID_OR_EMPTY: the id of the first visible window titled "vask"
# (of that process, when given) within 30 s, which a loaded machine may take;
# empty when none came up.
wait_for_box() {
  local box= pid_filter=()
  [ -n "$1" ] && pid_filter=(--pid "$1")
  for _ in $(seq 300); do
    box=$(xdotool search --onlyvisible "${pid_filter[@]}" --name '^vask$' 2>/dev/null | head -1)
    [ -n "$box" ] && break
    sleep 0.1
  done
  echo "$box"
}

# dismiss_box WINDOW [PID]: presses Return in the box until it is viewable no
# more. Focus is set directly, since Xvfb runs no window manager to activate
# windows; where the focus is not taken (a box not yet viewable, X's
# BadMatch, or the focus held by another client), the key goes to the box
# itself. A key the program has not taken within half a second (a box just
# mapped, on a loaded machine) is pressed again. Tries for 10 s.
dismiss_box() {
  local box=$1 seen
  for _ in $(seq 20); do
    xdotool windowfocus --sync "$box" key --clearmodifiers Return 2>/dev/null ||
      xdotool key --window "$box" Return 2>/dev/null
    for _ in 1 2 3 4 5; do
      sleep 0.1
      [[ $(xwininfo -id "$box" 2>/dev/null) == *"Map State: IsViewable"* ]] && continue
      # Gone. A box of the program's that is up a moment later in another
      # window is taken as this one's (seen under load, cause not known),
      # and named in the log.
      [ -n "${2:-}" ] || return 0
      sleep 0.3
      seen=$(xdotool search --onlyvisible --pid "$2" --name '^vask$' 2>/dev/null | head -1)
      [ -n "$seen" ] || return 0
      echo "note: the box $box was followed by the program's box $seen, which is dismissed too"
      box=$seen
      break
    done
  done
  echo "--- the box stays; the display's windows:"
  xdotool search --name . 2>/dev/null | while read -r window; do
    echo "$window $(xdotool getwindowname "$window") $(xwininfo -id "$window" 2>/dev/null | grep -o 'Map State: .*')"
  done
  return 1
}

# start_headless DIR ARG...: starts DIR/vask without a display in the
# background, its standard error to $work/stderr (or $stderr_file, when
# set); sets vask_pid to the program's own process, which kill_started (and
# the test's cleanup) ends. The file is emptied before the program starts:
# the background shell opens it only once it is scheduled, and until then a
# wait for a line would find an earlier run's lines there.
started_pids=()
cleanup_first+=('kill_started')
start_headless() {
  local dir=$1; shift
  : >"${stderr_file:-$work/stderr}"
  (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY "$dir/vask" "$@" 2>"${stderr_file:-$work/stderr}" >/dev/null) &
  vask_pid=$!
  started_pids+=("$vask_pid")
}
# kill_started: ends every program start_headless started that still runs.
kill_started() {
  local pid
  kill_ours -9 ${started_pids[@]+"${started_pids[@]}"}
}

# wait_for_line FILE REGEX SECONDS: until a line of FILE matches REGEX (grep
# -E), at most SECONDS; 1 when none came.
wait_for_line() {
  local i
  for i in $(seq $(($3 * 10))); do grep -qE "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

# wait_for_end PID SECONDS: until the process PID has ended, at most SECONDS;
# sets status to its exit status (124 when it was still running, and is then
# killed).
wait_for_end() {
  local i
  for i in $(seq $(($2 * 10))); do ours "$1" || break; sleep 0.1; done
  if ours "$1"; then kill -9 "$1" 2>/dev/null; wait "$1" 2>/dev/null; status=124; return; fi
  wait "$1"
  status=$?
}

# end_waiting_run PID [STDERR]: once the run has said on standard error
# ($work/stderr unless given) that it waits, ends it as the session's end does
# (SIGTERM), so that a test of a failure does not wait for the next attempt;
# sets status.
end_waiting_run() {
  wait_for_line "${2:-$work/stderr}" '^vask: waiting: ' 30 || fail "the run did not say that it waits"
  kill_ours -TERM "$1"
  wait_for_end "$1" 10
}
