#!/usr/bin/env bash
# The desktop half of the program (vask-desktop.so) is loaded only with a
# display and only from the program's own folder: without a display the
# viewer starts with no Qt GUI library in the process; with one, the module
# and Qt Widgets are in it before the viewer starts, also when vask is started
# through a link from elsewhere. A program folder without the module still
# does the job and says why on standard error; neither the working directory
# nor the library search path can stand in a module of their own.
source "$(dirname "$0")/lib.sh" "$@"
with_display

prog="$work/prog"
make_program "$prog"
# The viewer notes which of the program's libraries its parent, vask, holds.
cat >"$prog/bin/vaskviewer" <<'VIEWER'
#!/bin/sh
grep -oE 'vask-desktop\.so|libQt6(Core|Gui|Widgets)\.so' /proc/$PPID/maps | sort -u | tr '\n' ' ' \
  > "$(dirname "$0")/../viewer.maps"
VIEWER
link='vask://h/open?protocol=http:&rec=1&uid=2'

run() {  # run PROGRAM [ENV...]: one link, with the display, from $work/cwd
  rm -f "$prog/viewer.maps"
  local program=$1; shift
  (cd "$work/cwd" && env -u WAYLAND_DISPLAY "$@" timeout 30 "$program" "$link" 2>"$work/stderr" >/dev/null)
  status=$?
}
mkdir -p "$work/cwd" "$work/elsewhere"

run_headless "$prog" "$link"
expect_eq "exit status without a display" "$status" 0
expect_eq "without a display, Qt Core only" "$(cat "$prog/viewer.maps" 2>/dev/null)" "libQt6Core.so "

run "$prog/vask"
expect_eq "exit status with a display" "$status" 0
expect_eq "with a display, the module before the viewer" "$(cat "$prog/viewer.maps" 2>/dev/null)" \
  "libQt6Core.so libQt6Gui.so libQt6Widgets.so vask-desktop.so "
expect_eq "no word of the module with a display" "$(grep -c 'desktop module' "$work/stderr")" 0

ln -s "$prog/vask" "$work/elsewhere/vask"
run "$work/elsewhere/vask"
expect_eq "through a link, the module of the program's own folder" "$(cat "$prog/viewer.maps" 2>/dev/null)" \
  "libQt6Core.so libQt6Gui.so libQt6Widgets.so vask-desktop.so "

# No module beside the program; decoys where a search would look.
rm "$prog/vask-desktop.so"
for dir in "$work/cwd" "$work/elsewhere" "$work/libs"; do
  mkdir -p "$dir" && cp "$build_dir/tests/e2e-linux/desktop_module_decoy.so" "$dir/vask-desktop.so"
done
run "$prog/vask" LD_LIBRARY_PATH="$work/libs" VASK_TEST_DECOY_MARK="$work/decoy-loaded"
expect_eq "exit status without the module" "$status" 0
expect_eq "viewer started without the module" "$(cat "$prog/viewer.maps" 2>/dev/null)" "libQt6Core.so "
expect_eq "the reason on standard error" "$(cat "$work/stderr")" \
  "vask: error: The desktop module could not be loaded: $prog/vask-desktop.so: cannot open shared object file: No such file or directory"
[ -e "$work/decoy-loaded" ] && fail "a module from outside the program's folder was loaded" \
  || pass "no module from the working directory or the library search path"

finish
