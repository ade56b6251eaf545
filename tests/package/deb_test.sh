#!/usr/bin/env bash
# The Debian package: lintian finds no error; installed for real, it gives a
# fresh user the vask:// handler without running vask once, Firefox ESR
# reaches the installed vask through it, the viewer stand-in gets the study's
# address and the pending recording reaches the server byte for byte; a
# member's recording is that member's alone (neither readable by nor catchable
# through another member's file, symbolic link or FIFO, with Debian's own
# settings for links and FIFOs under the package's), and no account outside
# the group reaches it; every session starts the logon run; removal
# takes the program and the handler away but keeps a pending recording.
# The package stays installed only while this test runs, and never after it.
# Usage: deb_test.sh BUILD_DIR SOURCE_DIR DEB VERSION
source "$2/tests/e2e-linux/lib.sh" "$1" "$2"
source "$(dirname "$0")/firefox.sh"
deb=$3 version=$4
[ -f "$deb" ] || { echo "skipped: no $deb (scripts/package builds it)"; exit 77; }

lintian "$deb" >"$work/lintian.txt" 2>&1
expect_eq "lintian reports no error" "$(grep '^E:' "$work/lintian.txt")" ""
expect_eq "package version" "$(dpkg-deb -f "$deb" Version)" "$version"
expect_match "Depends from the libraries used" "$(dpkg-deb -f "$deb" Depends)" "libcurl4 .*libqt6widgets6 "

[ "$(id -u)" -eq 0 ] || { finish; echo "skipped: installing the package needs root"; exit 77; }
command -v firefox-esr >/dev/null || { echo "skipped: firefox-esr is not installed"; exit 77; }
# One test at a time installs the package and sets the kernel's settings on
# this machine, whichever checkout it runs from.
mkdir -p /run/lock && exec {machine_lock}>/run/lock/vask-package-install.lock
flock -w 240 "$machine_lock" || { finish; echo "skipped: another test held the package's install for 4 minutes"; exit 77; }
# dpkg refuses at once while another program installs (apt-get of another
# run's install-deps): each call waits for its lock, up to two minutes.
dpkg_waiting() {
  local _
  for _ in $(seq 240); do
    dpkg "$@" >"$work/dpkg.log" 2>&1 && return 0
    grep -q 'lock' "$work/dpkg.log" || return 1
    sleep 0.5
  done
  return 1
}
if dpkg-query -W -f='${Status}' vask 2>/dev/null | grep -q installed || [ -e /opt/vask ]; then
  finish; echo "skipped: vask is already installed on this machine"; exit 77
fi

group_existed=no
getent group vask >/dev/null && group_existed=yes
protected_regular=$(cat /proc/sys/fs/protected_regular)
protected_symlinks=$(cat /proc/sys/fs/protected_symlinks)
protected_fifos=$(cat /proc/sys/fs/protected_fifos)
remove_package() {
  dpkg_waiting --purge vask
  rm -rf /opt/vask
  echo "$protected_regular" >/proc/sys/fs/protected_regular
  echo "$protected_symlinks" >/proc/sys/fs/protected_symlinks
  echo "$protected_fifos" >/proc/sys/fs/protected_fifos
  [ "$group_existed" = yes ] || ! getent group vask >/dev/null || groupdel vask
}
with_display  # before the trap below, which replaces its own
trap 'close_firefox; kill_ours "${page_pid:-}" "${xvfb_pid:-}"; remove_package; cleanup' EXIT

address=$(free_loopback)
start_upload_server "$address"
link="vask://$address/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"
serve_link_page "$address" "$work/page" "$link" || exit 1
make_firefox_profile "$work/profile"
head -c 200000 /dev/urandom >"$work/rec01.mp3"
export HOME="$work/home"  # a fresh user
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CURRENT_DESKTOP XDG_DATA_DIRS XDG_CONFIG_DIRS
mkdir -p "$HOME"

# Debian's own settings for links and FIFOs (the kernel's are 0), which the
# package's go over.
echo 1 >/proc/sys/fs/protected_symlinks && echo 1 >/proc/sys/fs/protected_fifos \
  || { fail "Debian's settings for links and FIFOs could not be set"; exit 1; }

# Installed: the program folder, its rights, the handler for every user.
dpkg_waiting -i "$deb" || { cat "$work/dpkg.log"; fail "dpkg -i failed"; exit 1; }
pass "installed with dpkg -i"
expect_eq "the program" "$(stat -c '%A %U' /opt/vask/vask)" "-rwxr-xr-x root"
expect_eq "the program alone" "$(ls /opt/vask | tr '\n' ' ')" "bin cache vask "
expect_eq "the viewer's folder" "$(stat -c '%A %U %G' /opt/vask/bin)" "drwxr-xr-x root root"
expect_eq "the dictation folder's parent" "$(stat -c '%A %U %G' /opt/vask/cache)" "drwxr-x--- root vask"
expect_eq "the dictation folder" "$(stat -c '%A %U %G' /opt/vask/cache/Dictation)" "drwxrwsrwt root vask"
expect_eq "xdg-mime names the package's entry" "$(xdg-mime query default x-scheme-handler/vask)" "vask.desktop"
autostart=/etc/xdg/autostart/vask-send-pending.desktop
expect_eq "every session starts the logon run" "$(grep -E '^(Type|TryExec|Exec|Hidden)=' "$autostart" 2>/dev/null)" \
  "Type=Application
TryExec=/opt/vask/vask
Exec=/opt/vask/vask --send-pending"
expect_match "the logon run's entry is a conffile, which an administrator may delete or hide" \
  "$(dpkg-query -W -f='${Conffiles}' vask)" "^ $autostart [0-9a-f]{32}$"

# A member's recording is that member's alone: new files in the folder grant
# the group and others nothing, whatever the viewer's umask, and a file that
# one member leaves under the next recording's name catches none of another
# member's dictation (the kernel refuses the viewer's truncating open).
expect_eq "the folder's default ACL" "$(getfacl -cdp /opt/vask/cache/Dictation 2>/dev/null | grep . | tr '\n' ' ')" \
  "user::rwx group::--- other::--- "
expect_eq "the kernel settings shipped" "$(cat /usr/lib/sysctl.d/vask.conf 2>/dev/null | grep -v '^#')" \
  "fs.protected_regular = 2
fs.protected_fifos = 2
fs.protected_symlinks = 1"
expect_eq "the kernel settings applied" \
  "$(cat /proc/sys/fs/protected_regular /proc/sys/fs/protected_fifos /proc/sys/fs/protected_symlinks | tr '\n' ' ')" "2 2 1 "
vask_gid=$(getent group vask | cut -d: -f3)
member() {  # member UID COMMAND...: COMMAND as an account of the group vask
  local uid=$1; shift
  (cd / && setpriv --reuid="$uid" --regid="$vask_gid" --clear-groups "$@")
}
ana=64781 ben=64782
dictation=/opt/vask/cache/Dictation
member "$ana" sh -c "umask 022; echo 'Ana dictates' >$dictation/ana.mp3"
expect_eq "a member's new recording: its author's alone" "$(stat -c '%A %u' "$dictation/ana.mp3")" "-rw------- $ana"
member "$ben" cat "$dictation/ana.mp3" >/dev/null 2>&1 && fail "another member read the recording" \
  || pass "another member cannot read the recording"
member "$ben" chmod 0666 "$dictation/ana.mp3" 2>/dev/null && fail "another member changed the recording's rights" \
  || pass "another member cannot change the recording's rights"
member "$ben" sh -c "umask 0; : >$dictation/rec02.mp3"
member "$ana" sh -c "echo 'Ana dictates again' >$dictation/rec02.mp3" 2>/dev/null \
  && fail "a member's truncating open wrote into another member's file" \
  || pass "a member's truncating open of another member's file is refused"
expect_eq "the planted file holds none of the dictation" "$(stat -c %s "$dictation/rec02.mp3")" 0
# Nor does a symbolic link to a file of Ben's that anyone may write, or a
# FIFO that Ben reads: the kernel follows neither for Ana.
chmod 0755 "$work"
mkdir -p "$work/ben" && chown "$ben" "$work/ben" && chmod 0755 "$work/ben"
member "$ben" sh -c "umask 0; : >$work/ben/caught.bin && ln -s $work/ben/caught.bin $dictation/rec03.mp3 \
  && mkfifo -m 0666 $dictation/rec04.mp3"
member "$ana" sh -c "echo 'Ana dictates' >$dictation/rec03.mp3" 2>/dev/null \
  && fail "a member's save followed another member's link" || pass "a member's save refuses another member's link"
expect_eq "the link's target holds none of the dictation" "$(stat -c %s "$work/ben/caught.bin")" 0
listen_to_fifo() {  # Ben reads the FIFO, while Ana saves into it, into $work/ben/heard
  : >"$work/ben/heard"
  timeout 20 setpriv --reuid="$ben" --regid="$vask_gid" --clear-groups cat "$dictation/rec04.mp3" \
    >>"$work/ben/heard" &
  listener=$!
  sleep 0.5  # Ben's open waits for a writer
}
listen_to_fifo
member "$ana" timeout 5 sh -c "echo 'Ana dictates' >$dictation/rec04.mp3" 2>/dev/null \
  && fail "a member's save wrote into another member's FIFO" || pass "a member's save refuses another member's FIFO"
kill_ours "$listener"; wait "$listener" 2>/dev/null
expect_eq "the FIFO's reader heard nothing" "$(cat "$work/ben/heard")" ""
# Nobody outside the group reaches the folder, which everyone may write.
setpriv --reuid=64783 --regid=64783 --clear-groups sh -c "ls $dictation || : >$dictation/x.mp3" 2>/dev/null \
  && fail "an account outside the group reached the dictation folder" \
  || pass "an account outside the group cannot reach the dictation folder"
# Ana's run: her viewer's saves into the planted names fail, her own
# recording goes, and her outcome names the planted file as another
# account's, and the link and the FIFO as what they are.
mkdir -p "$work/ana" && chown "$ana" "$work/ana" && chmod 0700 "$work/ana"
add_account "$ana" "$vask_gid" "$work/ana"
cat >/opt/vask/bin/vaskviewer <<'VIEWER'
#!/bin/sh
for name in rec02 rec03 rec04; do echo "Ana dictates again" >/opt/vask/cache/Dictation/$name.mp3; done
VIEWER
chmod 0755 /opt/vask/bin/vaskviewer
listen_to_fifo
member "$ana" env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/ana" XDG_RUNTIME_DIR="$work/ana" \
  timeout 30 /opt/vask/vask "vask://$address/open?userid=ana&protocol=http:&rec=1&uid=1" \
  >/dev/null 2>"$work/ana.stderr"
mkdir -p "$work/expected" && echo 'Ana dictates' >"$work/expected/ana.mp3"
expect_stored "Ana's own recording is sent" ana "$work/expected/ana.mp3"
[ -e "$dictation/ana.mp3" ] && fail "Ana's sent recording is still there" || pass "Ana's sent recording is deleted"
expect_match "Ana's outcome names the planted file" "$(cat "$work/ana.stderr")" \
  '\\nrec02\.mp3 \(es de otra cuenta del equipo'
expect_eq "the planted file still holds none of the dictation" "$(stat -c %s "$dictation/rec02.mp3")" 0
expect_match "Ana's outcome names the link, and what to do" "$(cat "$work/ana.stderr")" \
  '\\nrec03\.mp3 \(es un enlace, no un dictado; otra cuenta pudo dejarlo para captar un dictado'
expect_match "Ana's outcome names the FIFO, and what to do" "$(cat "$work/ana.stderr")" \
  '\\nrec04\.mp3 \(es una tuberia \(FIFO\), no un dictado;.* avise al servicio de informatica'
kill_ours "$listener"; wait "$listener" 2>/dev/null
expect_eq "the link's target still holds none of the dictation" "$(stat -c %s "$work/ben/caught.bin")" 0
expect_eq "the FIFO's reader heard nothing of Ana's run" "$(cat "$work/ben/heard")" ""
expect_eq "the link and the FIFO stay" "$(stat -c %F "$dictation/rec03.mp3" "$dictation/rec04.mp3" | tr '\n' ' ')" \
  "symbolic link fifo "
rm -f "$dictation/ana.mp3" "$dictation/rec02.mp3" "$dictation/rec03.mp3" "$dictation/rec04.mp3"

# Firefox's click reaches the installed vask.
cat >/opt/vask/bin/vaskviewer <<'VIEWER'
#!/bin/sh
printf '%s\n' "$@" > "$(dirname "$0")/../viewer.out"
VIEWER
chmod 0755 /opt/vask/bin/vaskviewer
cp "$work/rec01.mp3" /opt/vask/cache/Dictation/
click_link_in_firefox "$work/profile" "http://$address:8080/study.html" || exit 1
wait_for_sent reader7 "$work/rec01.mp3" /opt/vask
close_firefox
expect_eq "viewer started from Firefox" "$(cat /opt/vask/viewer.out 2>/dev/null)" \
  "http://$address/vask/filelistprovider.php?rec=778&uid=4.7.19"
expect_stored "server stored the recording byte for byte" reader7 "$work/rec01.mp3"
expect_cache_empty "cache emptied" /opt/vask

# Removal: program and handler gone, a pending recording kept.
cp "$work/rec01.mp3" /opt/vask/cache/Dictation/pending.mp3
dpkg_waiting -r vask || { cat "$work/dpkg.log"; fail "dpkg -r failed"; }
[ -e /opt/vask/vask ] && fail "the program is still there" || pass "the program is gone"
[ -e /usr/share/applications/vask.desktop ] && fail "the desktop entry is still there" || pass "the entry is gone"
expect_eq "xdg-mime names no handler" "$(xdg-mime query default x-scheme-handler/vask)" ""
cmp -s "$work/rec01.mp3" /opt/vask/cache/Dictation/pending.mp3 && pass "the pending recording stays" \
  || fail "the pending recording is gone"
dpkg_waiting --purge vask || { cat "$work/dpkg.log"; fail "dpkg --purge failed"; }
[ -e "$autostart" ] && fail "the logon run's entry outlives a purge" || pass "a purge takes the logon run's entry"
cmp -s "$work/rec01.mp3" /opt/vask/cache/Dictation/pending.mp3 && pass "the pending recording outlives a purge" \
  || fail "the purge took the pending recording"

finish
