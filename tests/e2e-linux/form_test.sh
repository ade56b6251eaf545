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
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed_ms" -ge 2000 ] && [ "$elapsed_ms" -lt 3500 ] && pass "ends when the viewer exits ($elapsed_ms ms)" \
  || fail "ended after $elapsed_ms ms"
expect_eq "the job ran once" "$(cat "$prog/viewer.out")" "started"

# A registration that fails: the error box, left open, does not keep the
# program alive.
mkdir -p "$work/broken-home" && : >"$work/broken-home/.local"
start=$(date +%s%N)
HOME="$work/broken-home" XDG_DATA_HOME= env -u WAYLAND_DISPLAY timeout 30 "$prog/vask" 2>"$work/stderr-box" &
vask_pid=$!
box=$(wait_for_box "$vask_pid")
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
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed_ms" -ge 2900 ] && [ "$elapsed_ms" -lt 6000 ] && pass "ends 3000 ms after the job ($elapsed_ms ms)" \
  || fail "ended after $elapsed_ms ms"

# A display that answers only a moment after the program has started (a
# session still coming up): the program asks again, and its box comes up
# there instead of a line on standard error.
late=
for number in $(seq 140 199); do
  [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] || { late=$number; break; }
done
(sleep 0.25; exec Xvfb ":$late" -screen 0 800x600x24 -nolisten tcp) >/dev/null 2>&1 &
late_xvfb=$!
HOME="$work/broken-home" XDG_DATA_HOME= DISPLAY=":$late" env -u WAYLAND_DISPLAY timeout 30 "$prog/vask" 2>"$work/stderr-late" &
vask_pid=$!
box=$(DISPLAY=":$late" wait_for_box "$vask_pid")
[ -n "$box" ] && pass "error box on a display that answered late" || fail "no error box on the late display"
wait "$vask_pid"
expect_eq "no report on standard error" "$(grep -c '^vask: ' "$work/stderr-late")" 0
pkill -P "$late_xvfb" 2>/dev/null; kill "$late_xvfb" 2>/dev/null

finish
