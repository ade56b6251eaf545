#!/usr/bin/env bash
# With a display: a refused chunk shows a real modal box titled "vask" that
# holds the job until it is dismissed; then the batch ends with its error
# balloon (on standard error here, as Xvfb has no notification area and no
# notification service runs), and the run waits to try again.
source "$(dirname "$0")/lib.sh" "$@"
with_display

address=$(free_loopback)
start_upload_server "$address"
echo '1 reply Disco lleno' >"$store/control"
prog="$work/prog"
make_program "$prog"
head -c 1000 /dev/urandom >"$prog/cache/Dictation/rec01.mp3"

env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS "$prog/vask" \
  "vask://$address/open?userid=reader7&protocol=http:&rec=1&uid=2" 2>"$work/stderr" &
vask_pid=$!
cleanup_first+=('kill_ours -9 "$vask_pid"')

box=$(wait_for_box "$vask_pid")
# (xprop without a window to name waits for a click: only with one found.)
found=
[ -n "$box" ] && found="$(xwininfo -id "$box" 2>&1 | grep -E 'Width|Height|Map State'
  timeout 5 xprop -id "$box" 2>&1 | grep -E 'WM_NAME|WM_CLASS|WINDOW_TYPE|TRANSIENT|_NET_WM_STATE|WM_PID')"
[ -n "$box" ] && pass "a box titled vask is shown" || fail "no box titled vask"

# The box holds the job where the failed request left it: its chunk file is
# still there, no balloon has come, the program still runs.
chunk_files() { find "$XDG_RUNTIME_DIR" -name '*.TMP' | wc -l; }
expect_eq "the job waits at the box: its chunk file is still there" "$(chunk_files)" 1
if [ "$(chunk_files)" != 1 ]; then
  # For whoever reads the log: the window found, the display's windows and
  # the folders.
  echo "--- the window found, $box, as it was found:"; echo "$found"
  xdotool search --name . 2>/dev/null | while read -r window; do
    echo "$window $(xdotool getwindowname "$window") $(xwininfo -id "$window" | grep -o 'Map State: .*')"
  done
  ls -la "$XDG_RUNTIME_DIR" "$XDG_RUNTIME_DIR/vask" "$prog/cache/Dictation" "$records" 2>&1
fi
kill -0 "$vask_pid" 2>/dev/null && pass "the program waits for the box" || fail "the program ended under the box"
expect_eq "no balloon while the box is up" "$(cat "$work/stderr" | grep -c balloon)" 0

dismiss_box "$box" "$vask_pid" || fail "the box could not be dismissed"
# The run then waits to try again (told on standard error, as Xvfb has no
# notification area); the session's end ends it.
end_waiting_run "$vask_pid"
expect_eq "exit status" "$status" 0
expect_eq "error balloon after the box" "$(grep balloon "$work/stderr")" \
  "vask: balloon: Envio de archivo: Ha fallado el envio del archivo rec01.mp3"
[ -f "$prog/cache/Dictation/rec01.mp3" ] && pass "refused recording stays" || fail "refused recording gone"
[ "$failures" -eq 0 ] || { echo "--- standard error of the run:"; cat "$work/stderr"; }
expect_eq "the chunk file is gone after the box" "$(chunk_files)" 0

finish
