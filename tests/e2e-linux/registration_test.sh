#!/usr/bin/env bash
# Without a display: started without a link, the program registers itself
# for vask:// links in a home of its own, the freedesktop tools agree, an
# existing mimeapps.list keeps its other lines, and the program ends 3000 ms
# after the job.
source "$(dirname "$0")/lib.sh" "$@"

prog="$work/prog"
make_program "$prog"
export HOME="$work/home" XDG_DATA_HOME= XDG_CONFIG_HOME= XDG_CURRENT_DESKTOP= XDG_DATA_DIRS=/nonexistent
mkdir -p "$HOME/.config"
cat >"$HOME/.config/mimeapps.list" <<'LIST'
# kept
[Added Associations]
text/plain=gedit.desktop;

[Default Applications]
text/html=firefox.desktop
x-scheme-handler/vask=old.desktop
LIST

run_headless "$prog"
expect_eq "exit status" "$status" 0
expect_eq "nothing reported" "$(cat "$work/stderr")" ""
[ "$elapsed_ms" -ge 2900 ] && [ "$elapsed_ms" -lt 6000 ] && pass "ends 3000 ms after the job ($elapsed_ms ms)" \
  || fail "ended after $elapsed_ms ms"

expect_eq "desktop entry" "$(cat "$HOME/.local/share/applications/vask.desktop")" "[Desktop Entry]
Type=Application
Name=vask
NoDisplay=true
MimeType=x-scheme-handler/vask;
Exec=$prog/vask %u"
expect_eq "mimeapps.list" "$(cat "$HOME/.config/mimeapps.list")" "# kept
[Added Associations]
text/plain=gedit.desktop;

[Default Applications]
text/html=firefox.desktop
x-scheme-handler/vask=vask.desktop"

expect_eq "xdg-mime names the entry" "$(xdg-mime query default x-scheme-handler/vask)" "vask.desktop"

# xdg-open hands the link to vask, which starts the viewer with its address.
# It looks for a scheme handler only where there is a display.
with_display
(cd "$work" && timeout 30 \
  xdg-open 'vask://imgserver/open?userid=reader7&protocol=https:&rec=778&uid=4.7.19' >/dev/null 2>&1)
expect_eq "xdg-open status" "$?" 0
expect_eq "viewer started through xdg-open" "$(cat "$prog/viewer.out" 2>/dev/null)" \
  "https://imgserver/vask/filelistprovider.php?rec=778&uid=4.7.19"

# Registering again, from another folder, points the entry at the new place.
cp -r "$prog" "$work/moved"
run_headless "$work/moved"
expect_match "entry follows the program" "$(grep ^Exec= "$HOME/.local/share/applications/vask.desktop")" \
  "^Exec=$work/moved/vask %u\$"
expect_eq "one handler line" "$(grep -c vask "$HOME/.config/mimeapps.list")" 1

# A list that cannot be replaced: the error line, and the program still ends.
rm "$HOME/.config/mimeapps.list" && mkdir "$HOME/.config/mimeapps.list"
run_headless "$prog"
expect_eq "error report" "$(cat "$work/stderr")" "vask: error: Failed to set data for ''"
expect_eq "exit status after the error" "$status" 0
[ "$elapsed_ms" -ge 2900 ] && pass "ends 3000 ms after the failed job" || fail "ended after $elapsed_ms ms"

# Where the system can't say where the program is (no /proc), nothing is
# registered: an entry without a program would open nothing.
rmdir "$HOME/.config/mimeapps.list"
rm -f "$HOME/.local/share/applications/vask.desktop"
if unshare --mount true 2>/dev/null; then
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 \
     unshare --mount sh -c 'mount -t tmpfs none /proc && exec "$0"' "$prog/vask" 2>"$work/stderr" >/dev/null)
  expect_eq "exit status without the program's path" "$?" 0
  expect_eq "error report without the program's path" "$(cat "$work/stderr")" \
    "vask: error: Cannot register vask:// links: the system does not say where this program is."
  expect_eq "no entry without the program's path" "$(ls "$HOME/.local/share/applications")" ""
  expect_eq "no list without the program's path" "$(ls "$HOME/.config")" ""
else
  echo "note: no private mount namespace (needs root): the unknown program path is not tried"
fi

finish
