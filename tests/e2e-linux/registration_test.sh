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

finish
