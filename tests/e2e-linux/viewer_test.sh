#!/usr/bin/env bash
# Without a display: the viewer gets the file-list address for each link, the
# program ends at once when no recording waits, and a missing viewer does not
# stop it.
source "$(dirname "$0")/lib.sh" "$@"

prog="$work/my prog"
make_program "$prog"

while IFS='|' read -r link address; do
  rm -f "$prog/viewer.out"
  run_headless "$prog" "$link"
  expect_eq "exit status for $link" "$status" 0
  expect_eq "address for $link" "$(cat "$prog/viewer.out" 2>/dev/null)" "$address"
  expect_eq "nothing reported for $link" "$(cat "$work/stderr")" ""
  bare_ms=$(bare_start_ms "$prog")
  [ $((elapsed_ms - bare_ms)) -lt 2000 ] && pass "ends at once ($elapsed_ms ms, a bare start $bare_ms ms)" \
    || fail "took $elapsed_ms ms with nothing pending, a bare start $bare_ms ms"
done <<'LINKS'
vask://imgserver/open?userid=reader7&protocol=https:&rec=778&uid=4.7.19|https://imgserver/vask/filelistprovider.php?rec=778&uid=4.7.19
VASK://img.example:8443/a/b?uid=1%2E2+3&rec=9&protocol=http:|http://img.example/vask/filelistprovider.php?rec=9&uid=1%2E2+3
vask://u:p@host/open?protocol=https:|https://host/vask/filelistprovider.php?rec=&uid=
vask://imgserver/open?protocol=http:&userid=7#top&rec=5|http://imgserver/vask/filelistprovider.php?rec=&uid=
vask://h/open?protocol=Https:&rec=1&rec=2&UID=x=y|Https://h/vask/filelistprovider.php?rec=1&uid=x=y
LINKS

# A link that would lead the viewer anywhere but to a plain http or https
# server starts no viewer, and says why.
refused() {  # refused WHAT LINK MESSAGE-PATTERN
  rm -f "$prog/viewer.out" "$prog/viewer.args"
  run_headless "$prog" "$2"
  expect_eq "$1: exit status" "$status" 0
  [ -e "$prog/viewer.out" ] || [ -e "$prog/viewer.args" ] && fail "$1: the viewer was started" \
    || pass "$1: no viewer"
  expect_match "$1: the message" "$(cat "$work/stderr")" "$3"
}
refused "no protocol" 'vask://u:p@host/open' '^vask: message: No se abre el enlace: el protocolo "" del enlace no es'
refused "a file protocol" 'vask://h/open?protocol=file:///etc/passwd?&rec=1' 'el protocolo "file:///etc/passwd[?]" del enlace'
refused "no host" 'vask:///open?protocol=http:&rec=1&uid=2' 'el servidor "" del enlace no es un nombre'

# Whatever a link holds, the viewer gets one argument: the address. A double
# quote never reaches the link, as on Windows; blanks (bytes 1 to 32) stay.
one_argument() {  # one_argument WHAT LINK ADDRESS
  rm -f "$prog/viewer.args"
  run_headless "$prog" "$2"
  printf '%s\0' "$3" >"$work/expected.args"
  cmp -s "$prog/viewer.args" "$work/expected.args" && pass "one argument for $1" \
    || fail "viewer arguments for $1: [$(tr '\0' '|' <"$prog/viewer.args" 2>/dev/null)], expected [$3|]"
}
one_argument "quotes only" 'vask://"h"/o?protocol="http:&rec=1"&uid=2"' 'http://h/vask/filelistprovider.php?rec=1&uid=2'
one_argument "a lone quote" 'vask://h/o?protocol=http:&rec=1&uid=2"' 'http://h/vask/filelistprovider.php?rec=1&uid=2'
# Blanks and control bytes never reach the viewer: such a host is no host.
refused "quotes and blanks" 'vask://x" --evil "y/o?protocol=http:&rec=1&uid=2' 'el servidor "x --evil y" del enlace'
# Each refusal ends 3 s after its message, so these run side by side, each
# in a program folder of its own.
for byte in $(seq 1 32); do
  [ "$byte" -eq 10 ] && char=$'\n' || char=$(printf "\\$(printf %03o "$byte")")
  mkdir "$work/byte$byte" && make_program "$work/byte$byte/prog"
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$work/byte$byte/prog/vask" \
     "vask://a${char}\"b/o?protocol=http:&rec=1&uid=2" 2>"$work/byte$byte/stderr" >/dev/null
   echo $? >"$work/byte$byte/status") &
done
wait
for byte in $(seq 1 32); do
  expect_eq "byte $byte in the host: exit status" "$(cat "$work/byte$byte/status")" 0
  [ -e "$work/byte$byte/prog/viewer.out" ] && fail "byte $byte in the host: the viewer was started" \
    || pass "byte $byte in the host: no viewer"
  expect_match "byte $byte in the host: the message" "$(cat "$work/byte$byte/stderr")" \
    '^vask: message: No se abre el enlace: el servidor "a'
done

# A display that cannot be reached: the job is done as without one.
rm -f "$prog/viewer.out"
(cd "$work" && DISPLAY=:64999 timeout 30 "$prog/vask" 'vask://h/open?protocol=http:&rec=1&uid=2' 2>/dev/null)
expect_eq "exit status with an unreachable display" "$?" 0
expect_eq "viewer started with an unreachable display" "$(cat "$prog/viewer.out" 2>/dev/null)" \
  "http://h/vask/filelistprovider.php?rec=1&uid=2"

# The platform fallback vask sets for itself does not reach the viewer; one
# the user set does.
cat >"$prog/bin/vaskviewer" <<'VIEWER'
#!/bin/sh
printf '%s' "${QT_QPA_PLATFORM-unset}" > "$(dirname "$0")/../viewer.env"
VIEWER
for setting in unset offscreen; do
  rm -f "$prog/viewer.env"
  if [ "$setting" = unset ]; then
    (cd "$work" && env -u QT_QPA_PLATFORM DISPLAY=:64999 timeout 30 "$prog/vask" 'vask://h/open?protocol=http:' 2>/dev/null)
  else
    (cd "$work" && QT_QPA_PLATFORM=$setting DISPLAY=:64999 timeout 30 "$prog/vask" 'vask://h/open?protocol=http:' 2>/dev/null)
  fi
  expect_eq "the viewer's QT_QPA_PLATFORM when the user's is $setting" "$(cat "$prog/viewer.env" 2>/dev/null)" "$setting"
done

# The viewer missing: no report, the batch still runs and ends at once.
rm "$prog/bin/vaskviewer"
run_headless "$prog" 'vask://imgserver/open?userid=reader7&protocol=http:&rec=1&uid=2'
expect_eq "exit status without a viewer" "$status" 0
expect_eq "nothing reported without a viewer" "$(cat "$work/stderr")" ""
bare_ms=$(bare_start_ms "$prog")
[ $((elapsed_ms - bare_ms)) -lt 2000 ] && pass "ends at once without a viewer ($elapsed_ms ms, a bare start $bare_ms ms)" \
  || fail "took $elapsed_ms ms without a viewer, a bare start $bare_ms ms"

finish
