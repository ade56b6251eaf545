#!/usr/bin/env bash
# With a display: the main form is a transparent tool window (no taskbar
# entry) that the job hides, the job runs once however long the viewer runs,
# and with nothing pending the program ends as soon as the viewer exits. An
# error report is a box titled "vask"; the program ends 3000 ms after the job
# even while that box is still open, also on a display that answers late.
source "$(dirname "$0")/lib.sh" "$@"
with_display

prog="$work/prog"
make_program "$prog"
cat >"$prog/bin/vaskviewer" <<'VIEWER'
#!/bin/sh
echo started >> "$(dirname "$0")/../viewer.out"
sleep 2
date +%s%N > "$(dirname "$0")/../viewer.exit"
VIEWER

start=$(date +%s%N)
env -u WAYLAND_DISPLAY timeout 30 "$prog/vask" 'vask://h/open?protocol=http:&rec=1&uid=2' 2>"$work/stderr" &
vask_pid=$!
# The form, once the job has hidden it (up to 10 s, while the program runs).
form=
for _ in $(seq 100); do
  form=$(xdotool search --pid "$vask_pid" --name '^Interfaz VaskViewer$' 2>/dev/null | head -1)
  [ -n "$form" ] && [[ $(xwininfo -id "$form" 2>/dev/null) == *"Map State: IsUnMapped"* ]] && break
  kill -0 "$vask_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$form" ]; then
  pass "the form exists"
  expect_match "tool window" "$(xprop -id "$form" _NET_WM_WINDOW_TYPE)" "_NET_WM_WINDOW_TYPE_UTILITY"
  expect_match "fully transparent" "$(xprop -id "$form" _NET_WM_WINDOW_OPACITY)" "= 0\$"
  expect_match "hidden by the job" "$(xwininfo -id "$form")" "Map State: IsUnMapped"
else
  fail "no form window"
fi
wait "$vask_pid"
expect_eq "exit status" "$?" 0
# Counted from the viewer's own end, as a loaded machine may start the
# program late.
ended=$(date +%s%N)
elapsed_ms=$(( (ended - start) / 1000000 ))
after_viewer_ms=$(( (ended - $(cat "$prog/viewer.exit" 2>/dev/null || echo "$start")) / 1000000 ))
[ "$elapsed_ms" -ge 2000 ] && [ "$after_viewer_ms" -lt 1500 ] \
  && pass "ends when the viewer exits ($after_viewer_ms ms after it)" \
  || fail "ended after $elapsed_ms ms, $after_viewer_ms ms after the viewer"
expect_eq "the job ran once" "$(cat "$prog/viewer.out")" "started"

# A registration that fails: the error box, left open, does not keep the
# program alive.
mkdir -p "$work/broken-home" && : >"$work/broken-home/.local"
start=$(date +%s%N)
HOME="$work/broken-home" XDG_DATA_HOME= env -u WAYLAND_DISPLAY timeout 30 "$prog/vask" 2>"$work/stderr-box" &
vask_pid=$!
box=$(wait_for_box "$vask_pid")
box_seen=$(date +%s%N)
if [ -n "$box" ]; then
  pass "error box titled vask"
else
  fail "no error box"
  # What the program and the display said instead, for whoever reads the log.
  echo "--- standard error of the run:"; cat "$work/stderr-box"
  echo "--- its windows:"; xdotool search --pid "$vask_pid" --name . getwindowname %@ 2>&1 | head -20
fi
wait "$vask_pid"
expect_eq "exit status with the box open" "$?" 0
# The box comes up as the job ends: the end is counted from it, as a loaded
# machine may start the program late.
ended=$(date +%s%N)
elapsed_ms=$(( (ended - start) / 1000000 ))
after_box_ms=$(( (ended - box_seen) / 1000000 ))
[ "$elapsed_ms" -ge 2900 ] && [ "$after_box_ms" -lt 4500 ] \
  && pass "ends 3000 ms after the job ($after_box_ms ms after its box)" \
  || fail "ended after $elapsed_ms ms, $after_box_ms ms after its box"

# A display that answers only a moment after the program has started (a
# session still coming up): the program asks again, and its box comes up
# there instead of a line on standard error. The late display is this test's
# own server, reached under a free display number whose socket appears 0.25 s
# after the start: a server started then could take seconds on a loaded
# machine.
late=
for number in $(seq 140 199); do
  [ -e "/tmp/.X11-unix/X$number" ] && continue
  (set -o noclobber; printf '%10d\n' $$ >"/tmp/.X$number-lock") 2>/dev/null && { late=$number; break; }
done
cleanup_first+=('rm -f "/tmp/.X11-unix/X$late" "/tmp/.X$late-lock"')
(sleep 0.25; ln -s "/tmp/.X11-unix/X${DISPLAY#:}" "/tmp/.X11-unix/X$late") &
HOME="$work/broken-home" XDG_DATA_HOME= DISPLAY=":$late" env -u WAYLAND_DISPLAY timeout 30 "$prog/vask" 2>"$work/stderr-late" &
vask_pid=$!
box=$(wait_for_box "$vask_pid")
[ -n "$box" ] && pass "error box on a display that answered late" || fail "no error box on the late display"
wait "$vask_pid"
expect_eq "no report on standard error" "$(grep -c '^vask: ' "$work/stderr-late")" 0

finish
