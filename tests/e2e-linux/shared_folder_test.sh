#!/usr/bin/env bash
# Without a display, as root: two accounts in one group share the dictation
# folder (sticky, 3770 as the package makes it): each sends its own
# recordings only, and can't delete the other's, nor hold the other's up with
# a lock.
[ "$(id -u)" -eq 0 ] || { echo "SKIP: two accounts need root"; exit 77; }
command -v setpriv >/dev/null || { echo "SKIP: two accounts need setpriv"; exit 77; }
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
start_upload_server "$address"
prog="$work/prog"
make_program "$prog"
dictation="$prog/cache/Dictation"
group=64770
chmod 0755 "$work"
chgrp "$group" "$dictation" && chmod 3770 "$dictation"
as() {  # as UID COMMAND...: runs COMMAND as that account, in the shared group
  local uid=$1; shift
  HOME="$work/run-$uid" XDG_RUNTIME_DIR="$work/run-$uid" setpriv --reuid="$uid" --regid="$group" --clear-groups "$@"
}
for uid in 64771 64772; do
  mkdir -p "$work/run-$uid" && chown "$uid" "$work/run-$uid" && chmod 0700 "$work/run-$uid"
  add_account "$uid" "$group" "$work/run-$uid"
done
head -c 90000 /dev/urandom >"$work/first.mp3"
head -c 90000 /dev/urandom >"$work/second.mp3"
as 64771 cp "$work/first.mp3" "$dictation/first.mp3"
as 64772 cp "$work/second.mp3" "$dictation/second.mp3"
as 64771 rm -f "$dictation/second.mp3" 2>/dev/null
[ -f "$dictation/second.mp3" ] && pass "two accounts: one can't delete the other's recording" \
  || fail "two accounts: the other's recording was deleted"
first_link="vask://$address/open?userid=first&protocol=http:&rec=1&uid=1"
second_link="vask://$address/open?userid=second&protocol=http:&rec=1&uid=1"
(cd "$work" && as 64771 env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$prog/vask" "$first_link" 2>"$work/stderr" >/dev/null)
expect_stored "two accounts: the first sends its own" first "$work/first.mp3"
[ ! -e "$store/users/first/second.mp3" ] && pass "two accounts: the first does not send the other's" \
  || fail "two accounts: the first sent the other's"
expect_kept "two accounts: the other's stays" "$work/second.mp3" "$prog"
expect_match "two accounts: named as another account's" "$(cat "$work/stderr")" \
  '\\nsecond\.mp3 \(es de otra cuenta del equipo'
# The first account holds every lock it can take under the program folder:
# the second account's batch does not wait for it, its lock is its own.
for held in "$prog" "$prog/cache" "$dictation"; do
  as 64771 bash -c 'exec 9<"$1" && flock 9 && echo $$ >"$2" && exec sleep 60' _ "$held" "$work/run-64771/holder-${held##*/}" \
    >/dev/null 2>&1 &
done
for held in "$prog" "$prog/cache" "$dictation"; do
  for _ in $(seq 50); do [ -s "$work/run-64771/holder-${held##*/}" ] && break; sleep 0.1; done
done
start=$(date +%s%N)
(cd "$work" && as 64772 env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$prog/vask" "$second_link" 2>"$work/stderr" >/dev/null)
took_ms=$(( ($(date +%s%N) - start) / 1000000 ))
for held in "$prog" "$prog/cache" "$dictation"; do kill_ours "$(cat "$work/run-64771/holder-${held##*/}")"; done
[ "$took_ms" -lt 10000 ] && pass "two accounts: another account's locks hold nothing up" \
  || fail "two accounts: the second account's run took $took_ms ms beside the other's locks"
expect_stored "two accounts: the second sends its own" second "$work/second.mp3"
expect_cache_empty "two accounts: cache emptied" "$prog"

finish
