#!/usr/bin/env bash
# With a display that has no notification area: the balloon goes to the
# desktop's notification service on the session bus, with its title, text,
# icon kind and 10 s, and not to standard error.
command -v dbus-run-session >/dev/null || { echo "skipped: dbus-run-session is not installed"; exit 77; }
source "$(dirname "$0")/lib.sh" "$@"

# The checks run on a session bus of their own.
if [ -z "${VASK_IN_SESSION:-}" ]; then
  with_display
  VASK_IN_SESSION=1 dbus-run-session -- bash "$0" "$@"
  exit $?
fi

"$build_dir/tests/e2e-linux/notification_service" >"$work/notifications" 2>"$work/service.log" &
service_pid=$!
trap 'kill_ours "$service_pid"; cleanup' EXIT
for _ in $(seq 100); do grep -q ready "$work/service.log" && break; sleep 0.1; done
grep -q ready "$work/service.log" || { cat "$work/service.log" >&2; exit 1; }

address=$(free_loopback)
start_upload_server "$address"
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=http:&rec=1&uid=2"

head -c 1000 /dev/urandom >"$prog/cache/Dictation/rec01.mp3"
(cd "$work" && env -u WAYLAND_DISPLAY timeout 30 "$prog/vask" "$link" 2>"$work/stderr")
expect_eq "exit status" "$?" 0
expect_eq "information balloon" "$(cat "$work/notifications")" \
  "vask|0|dialog-information|Envio de archivo|El dictado ha sido guardado...|10000"
expect_eq "no balloon line" "$(grep -c 'vask: balloon' "$work/stderr")" 0

# A refused chunk (its box dismissed): the error balloon, its text escaped for
# a server that reads markup. The run then waits to try again; the session's
# end ends it once it says so.
: >"$work/notifications"
rm -f "$store/counter"
echo '1 reply Disco lleno' >"$store/control"
head -c 1000 /dev/urandom >"$prog/cache/Dictation/a<b>&c.mp3"
(cd "$work" && exec env -u WAYLAND_DISPLAY "$prog/vask" "$link" 2>"$work/stderr") &
vask_pid=$!
cleanup_first+=('kill_ours -9 "$vask_pid"')
box=$(wait_for_box "")
[ -n "$box" ] && dismiss_box "$box" "$vask_pid"
end_waiting_run "$vask_pid"
expect_eq "error balloon" "$(cat "$work/notifications")" \
  "vask|0|dialog-error|Envio de archivo|Ha fallado el envio del archivo a&lt;b&gt;&amp;c.mp3|10000"

finish
