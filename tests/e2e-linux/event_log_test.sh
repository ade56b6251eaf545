#!/usr/bin/env bash
# The events of full runs, as syslog(3) hands them to /dev/log: in a mount
# namespace of its own, /dev/log is a datagram socket of this test, and every
# field of every event is checked.
if [ -z "${VASK_EVENT_NAMESPACE:-}" ]; then
  unshare --mount --propagation private true 2>/dev/null || { echo "SKIP: no mount namespace (needs root)"; exit 77; }
  VASK_EVENT_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh" "$@"

# A /dev of this namespace: the real one's entries, linked from a private
# mount that no cleanup of $work can reach, and /dev/log.
mount -t tmpfs tmpfs /mnt && mkdir /mnt/dev && mount --rbind /dev /mnt/dev && mount -t tmpfs tmpfs /dev \
  || { echo "FAIL: /dev could not be replaced" >&2; exit 1; }
for entry in /mnt/dev/* /mnt/dev/.[!.]*; do [ -e "$entry" ] && ln -s "$entry" "/dev/${entry##*/}"; done
ln -s "$work/log.sock" /dev/log

# Each datagram, its line breaks as \n, on one line of $work/log.
python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
with open(sys.argv[2], "ab", buffering=0) as out:
    while True:
        out.write(s.recv(65536).rstrip(b"\n").replace(b"\n", b"\\n") + b"\n")
' "$work/log.sock" "$work/log" &
listener=$!
trap 'kill_ours $listener; cleanup' EXIT
# Python's start takes seconds on a loaded machine.
for _ in $(seq 300); do [ -S "$work/log.sock" ] && break; sleep 0.1; done
[ -S "$work/log.sock" ] || { echo "FAIL: the log's listener did not start" >&2; exit 1; }

# events_of_run: the lines the last run logged, without the priority's and
# the identity's prefix, after checking that prefix: "<PRI>" (facility user),
# a time stamp and "vask[PID]: ".
: >"$work/log"
events_of_run() {
  local line pri
  while IFS= read -r line; do
    if [[ $line =~ ^\<([0-9]+)\>[A-Z][a-z][a-z]\ [\ 0-9][0-9]\ [0-9:]{8}\ vask\[[0-9]+\]:\ (.*)$ ]]; then
      pri=${BASH_REMATCH[1]}
      echo "$pri ${BASH_REMATCH[2]}"
    else
      echo "UNEXPECTED $line"
    fi
  done <"$work/log"
  : >"$work/log"
}

address=$(free_loopback)
other=$(free_loopback)
start_upload_server "$address"
start_redirect_server "$other"
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"
viewer="$prog//bin/vaskviewer"  # the program folder, with its separator, and bin/vaskviewer

# A sent recording: the viewer, then the recording with its host, user,
# requests and time; neither rec nor uid anywhere.
head -c 150000 /dev/urandom >"$work/rec01.mp3"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
run_headless "$prog" "$link"
expect_eq "sent: exit status" "$status" 0
events=$(events_of_run)
expect_match "sent: the events" "$events" \
"^14 The viewer was started \(event 110\): program=\"$viewer\"
14 A recording was sent and the server filed it \(event 200\): file=\"rec01.mp3\" bytes=\"150000\" host=\"$address\" user=\"reader7\" requests=\"4\" seconds=\"[0-9]+\.[0-9]{3}\"$"
[[ $events == *778* || $events == *4.7.19* ]] && fail "sent: the link's rec or uid logged" || pass "sent: no rec, no uid"

# Sent through a redirect: each redirect followed, and every host the
# recording's bytes reached (a 307 sends them to both).
redirect_to "$other" 307 "http://$address/vask/upload.php"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
run_headless "$prog" "vask://$other/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"
events=$(events_of_run)
expect_match "redirected: the hosts reached" "$(grep 'event 200' <<<"$events")" \
  "host=\"$other $address\" user=\"reader7\" requests=\"4\""
expect_eq "redirected: each request's redirect followed" "$(grep 'event 205' <<<"$events" | sort -u)" \
  "14 A redirect was followed: the request went again, to its target (event 205): from=\"http://$other/vask/upload.php\" to=\"http://$address/vask/upload.php\" code=\"307\""
expect_eq "redirected: one a request" "$(grep -c 'event 205' <<<"$events")" 4

# A redirect refused: a 302 after a POST would lose the recording.
redirect_to "$other" 302 "http://$address/vask/upload.php"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
run_headless "$prog" "vask://$other/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19"
events=$(events_of_run | grep -v 'event 110')
expect_eq "redirect refused: the events" "$events" \
"12 A redirect was refused: nothing was sent to its target (event 203): host=\"$address\" why=\"a 302 reply to a POST would send it again without its body\"
11 A recording could not be sent: it stays in the dictation folder (event 201): file=\"rec01.mp3\" host=\"$other\" message=\"1 tiehttp error: Redirect to \\\"$address\\\" refused: a 302 reply to a POST would send it again without its body\""
expect_kept "redirect refused: the recording stays" "$work/rec01.mp3" "$prog"

# A refused link: the value at fault and why; nothing else happens.
run_headless "$prog" "vask://$address/open?userid=reader7&protocol=ftp:&rec=778&uid=4.7.19"
expect_eq "refused link: the event" "$(events_of_run)" \
  "12 A link was refused: no viewer was started and nothing was sent (event 100): value=\"ftp:\" why=\"the protocol is not http: or https:\""

# A failed upload: the reply the user was shown, control bytes escaped; the
# run then waits to try again, and says when. (A new file: the refused
# redirect's click noted the one before for its server.)
rm -f "$store/counter" "$prog/cache/Dictation/rec01.mp3"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
echo '1 reply Disco "lleno"\r\nreintente' >"$store/control"
run_headless "$prog" "$link"
expect_eq "failed: the events" "$(events_of_run | grep -v 'event 110')" \
  "11 A recording could not be sent: it stays in the dictation folder (event 201): file=\"rec01.mp3\" host=\"$address\" message=\"Disco \\\"lleno\\\"\\x0D\\x0Areintente\"
12 Recordings wait for the server: vask tries again by itself (event 212): recordings=\"1\" server=\"http://$address\" seconds=\"30.000\""

# A long reply: no more than a 200-byte excerpt of it.
rm -f "$store/counter"
echo "1 reply $(printf 'x%.0s' $(seq 3000))" >"$store/control"
run_headless "$prog" "$link"
message=$(events_of_run | grep 'event 201' | sed 's/.* message="//; s/"$//')
expect_eq "long reply: a 200-byte excerpt" "$message" "$(printf 'x%.0s' $(seq 195))[...]"
rm -f "$store/control" "$store/counter"

# A recording left in place: 2 GiB or more is not sent.
rm -f "$prog/cache/Dictation/rec01.mp3"
truncate -s 2G "$prog/cache/Dictation/big.mp3"
run_headless "$prog" "$link"
expect_eq "left in place: the event" "$(events_of_run | grep -v 'event 110')" \
  "12 A recording was left in the dictation folder (event 202): file=\"big.mp3\" why=\"it holds 2 GiB or more\""
[ -f "$prog/cache/Dictation/big.mp3" ] && pass "left in place: it stays" || fail "left in place: gone"
rm -f "$prog/cache/Dictation/big.mp3"

# A link and a FIFO under recordings' names, as another member of a shared
# dictation folder could leave them to catch a dictation: each is left, and
# IT hears of possible tampering.
: >"$work/elsewhere.bin"
ln -s "$work/elsewhere.bin" "$prog/cache/Dictation/link.mp3"
mkfifo "$prog/cache/Dictation/pipe.mp3"
run_headless "$prog" "$link"
tampering="Something under a recording's name in the dictation folder could catch a dictation for another account: possible tampering (event 206)"
expect_eq "link and FIFO: the events" "$(events_of_run | grep -v 'event 110' | sort)" "$(sort <<EVENTS
12 A recording was left in the dictation folder (event 202): file="link.mp3" why="it is a link"
12 $tampering: file="link.mp3" why="it is a link"
12 A recording was left in the dictation folder (event 202): file="pipe.mp3" why="it is a FIFO, no recording"
12 $tampering: file="pipe.mp3" why="it is a FIFO, no recording"
EVENTS
)"
rm -f "$prog/cache/Dictation/link.mp3" "$prog/cache/Dictation/pipe.mp3"

# run_read_only WHAT: a run of the link with the dictation folder mounted
# read-only here, in this test's mount namespace: nothing in it can be
# renamed or deleted, not even by root.
run_read_only() {
  mount --bind "$prog/cache/Dictation" "$prog/cache/Dictation" &&
    mount -o remount,bind,ro "$prog/cache/Dictation" || fail "$1: the folder could not be made read-only"
  run_headless "$prog" "$link"
  umount "$prog/cache/Dictation"
}

# Sent but not deleted (a folder mounted read-only here): the server filed it,
# it stays and is sent again next time, and both the user and IT hear why.
rm -f "$store/control" "$store/counter"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
run_read_only "not deleted"
expect_stored "not deleted: filed" reader7 "$work/rec01.mp3"
expect_kept "not deleted: it stays" "$work/rec01.mp3" "$prog"
expect_match "not deleted: the event" "$(events_of_run | grep 'event 204')" \
  "^12 A recording was sent but kept in the dictation folder: it is sent again \(event 204\): file=\"rec01.mp3\" host=\"$address\" why=\"Cannot delete file \\\\\"[^\"]*rec01.mp3\\\\\"\. Read-only file system\"$"
expect_match "not deleted: the message names it" "$(cat "$work/stderr")" \
  "rec01\.mp3 \(se ha enviado, pero no se ha podido borrar del equipo; se envia otra vez la proxima vez: Cannot delete"
rm -f "$prog/cache/Dictation/rec01.mp3"

# A recording a run left hidden when it ended between renaming it aside and
# deleting it: the next batch gives it its name back and sends it again.
cp "$work/rec01.mp3" "$prog/cache/Dictation/.rec01.mp3.sent-99999-0"
run_headless "$prog" "$link"
expect_match "hidden: sent again" "$(events_of_run | grep 'event 200')" "file=\"rec01.mp3\" bytes=\"150000\""
expect_cache_empty "hidden: gone once filed" "$prog"
# One whose name can't be given back (a folder mounted read-only here) is
# named to the user and to IT, and stays.
cp "$work/rec01.mp3" "$prog/cache/Dictation/.rec01.mp3.sent-99999-1"
run_read_only "hidden"
expect_match "hidden, no name back: the event" "$(events_of_run | grep -v 'event 110')" \
  "^12 A recording was left in the dictation folder \(event 202\): file=\".rec01.mp3.sent-99999-1\" why=\"a run that ended while it deleted it left it hidden, and its name could not be given back: Cannot rename file .*Read-only file system\"$"
expect_match "hidden, no name back: the message names it" "$(cat "$work/stderr")" \
  "\.rec01\.mp3\.sent-99999-1 \(un envio cortado lo dejo con este nombre oculto"
rm -f "$prog/cache/Dictation/.rec01.mp3.sent-99999-1"

# The registration: the program it names.
mkdir -p "$work/home/.config"
(export HOME="$work/home" XDG_DATA_HOME= XDG_CONFIG_HOME= XDG_CURRENT_DESKTOP= XDG_DATA_DIRS=/nonexistent
 run_headless "$prog")
expect_eq "registration: the event" "$(events_of_run)" \
  "14 vask was registered as the handler of vask links (event 300): program=\"$prog/vask\""

# The viewer missing: why it could not start; the recording is sent all the same.
rm "$viewer"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
run_headless "$prog" "$link"
expect_match "viewer missing: the events" "$(events_of_run)" \
"^11 The viewer could not be started \(event 111\): program=\"$viewer\" why=\"No such file or directory\"
14 A recording was sent .*\(event 200\)"

finish
