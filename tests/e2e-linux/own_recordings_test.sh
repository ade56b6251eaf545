#!/usr/bin/env bash
# Without a display: what a run leaves in the dictation folder, and why. A
# 3 GiB recording, a hard link to another file, and a name holding CR LF
# stay, named in the one message line, while the normal recordings are
# stored; a recording that a viewer stand-in keeps open for writing is not
# sent and the writer never waits, also when it opens the recording in the
# middle of its upload; the next run sends it whole. Where leases are not to
# be had, the run says so once and sends as before. A recording whose file
# identity the system does not tell stays, named.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
start_upload_server "$address"
prog="$work/prog"
make_program "$prog"
dictation="$prog/cache/Dictation"
link="vask://$address/open?userid=reader7&protocol=http:&rec=1&uid=1"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR"

# Local reasons: every normal recording is stored, the others stay.
head -c 150000 /dev/urandom >"$work/rec01.mp3"
head -c 70000 /dev/urandom >"$work/rec02.mp3"
cp "$work/rec01.mp3" "$work/rec02.mp3" "$dictation/"
truncate -s 3G "$dictation/long.mp3"
echo "private notes" >"$work/private.txt"
ln "$work/private.txt" "$dictation/linked.mp3"
crlf=$'a\r\nb.mp3'
echo "bad name" >"$dictation/$crlf"
run_headless "$prog" "$link"
expect_eq "exit status" "$status" 0
expect_stored "first normal recording stored" reader7 "$work/rec01.mp3"
expect_stored "second normal recording stored" reader7 "$work/rec02.mp3"
message=$(grep '^vask: message: ' "$work/stderr")
expect_match "the message names the 3 GiB recording" "$message" '\\nlong\.mp3 \(ocupa 2 GiB o mas\)'
expect_match "the message names the hard link" "$message" '\\nlinked\.mp3 \(tiene mas de un nombre en el disco\)'
expect_match "the message names the CR LF name" "$message" '\\na\?\?b\.mp3 \(su nombre lleva caracteres'
expect_eq "then the balloon" "$(tail -1 "$work/stderr")" \
  "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
expect_eq "the others stay" "$(ls "$dictation" | sort | tr '\n' ' ')" "$(printf '%s\n' "$crlf" linked.mp3 long.mp3 | sort | tr '\n' ' ')"
expect_eq "the 3 GiB recording unchanged" "$(stat -c %s "$dictation/long.mp3")" 3221225472
expect_eq "the linked file unchanged" "$(cat "$work/private.txt")" "private notes"
expect_eq "nothing stored under another user" "$(ls "$store/users")" reader7
rm -f "$dictation"/*

# A writer that holds the recording open the whole time: not sent, never waits.
head -c 150000 /dev/urandom >"$work/busy.mp3"
cp "$work/busy.mp3" "$dictation/"
(
  exec 3>>"$dictation/busy.mp3"
  start=$(date +%s%N)
  for _ in $(seq 20); do printf 'more' >&3; sleep 0.1; done
  echo $(( ($(date +%s%N) - start) / 1000000 )) >"$work/writer.ms"
) &
writer=$!
sleep 0.3
run_headless "$prog" "$link"
wait "$writer"
expect_match "writer held open: named" "$(cat "$work/stderr")" \
  '^vask: message: .*\\nbusy\.mp3 \(otro programa lo esta escribiendo; se envia la proxima vez\)\\nvask lo intentara de nuevo por si solo'
[ ! -f "$store/users/reader7/busy.mp3" ] && pass "writer held open: not sent" || fail "writer held open: sent"
[ "$(cat "$work/writer.ms")" -lt 5000 ] && pass "writer held open: never waited ($(cat "$work/writer.ms") ms)" \
  || fail "the writer took $(cat "$work/writer.ms") ms"
expect_eq "writer held open: intact" "$(stat -c %s "$dictation/busy.mp3")" $((150000 + 20 * 4))

# A writer that opens the recording while it is sent: its open goes through
# at once, the upload stops with no save request, and the file is intact.
cat "$work/busy.mp3" >"$dictation/busy.mp3"
fresh_store 400
start_headless "$prog" "$link"
wait_for_requests 1 || fail "no first chunk"
start=$(date +%s%N)
printf 'later' >>"$dictation/busy.mp3"
opened_ms=$(( ($(date +%s%N) - start) / 1000000 ))
# The run then waits to try again; the session's end ends it.
end_waiting_run "$vask_pid"
[ "$opened_ms" -lt 2000 ] && pass "writer during the upload: never waited ($opened_ms ms)" \
  || fail "writer during the upload: waited $opened_ms ms"
expect_match "writer during the upload: named" "$(cat "$work/stderr")" \
  '^vask: message: .*\\nbusy\.mp3 \(otro programa empezo a escribirlo durante el envio; se envia la proxima vez\)\\nvask lo intentara de nuevo por si solo'
expect_eq "writer during the upload: no save request" "$(grep -c save "$store/requests.log")" 0
cat "$work/busy.mp3" >"$work/busy-later.mp3"
printf 'later' >>"$work/busy-later.mp3"
cmp -s "$work/busy-later.mp3" "$dictation/busy.mp3" && pass "writer during the upload: intact" \
  || fail "writer during the upload: changed"

# The next run sends it whole.
fresh_store 0
run_headless "$prog" "$link"
cmp -s "$work/busy-later.mp3" "$store/users/reader7/busy.mp3" && pass "next run: sent whole" \
  || fail "next run: not sent whole"
expect_cache_empty "next run: cache emptied" "$prog"

# Where no lease can be had, the run says so once and sends as before.
head -c 70000 /dev/urandom >"$work/plain1.mp3"
head -c 70000 /dev/urandom >"$work/plain2.mp3"
cp "$work/plain1.mp3" "$work/plain2.mp3" "$dictation/"
LD_PRELOAD="$(cd "$build_dir" && pwd)/tests/e2e-linux/no_leases.so" run_headless "$prog" "$link"
expect_eq "no leases: said once, then the balloon" "$(cat "$work/stderr")" \
  "vask: message: No se ha podido comprobar si otro programa sigue escribiendo los dictados (Invalid argument); se han enviado igualmente.
vask: balloon: Envio de archivo: El dictado ha sido guardado..."
expect_stored "no leases: first sent" reader7 "$work/plain1.mp3"
expect_stored "no leases: second sent" reader7 "$work/plain2.mp3"

# Where the system does not tell which file a recording is, nobody can tell
# who recorded it: it stays, named, and the others go.
head -c 70000 /dev/urandom >"$work/unknown.mp3"
cp "$work/unknown.mp3" "$dictation/"
LD_PRELOAD="$(cd "$build_dir" && pwd)/tests/e2e-linux/no_identity.so" run_headless "$prog" "$link"
expect_eq "no identity: named, nothing tried" "$(cat "$work/stderr")" \
  "vask: message: Estos dictados no se han enviado y siguen en la carpeta $dictation:\\nunknown.mp3 (el sistema no dice que archivo es, asi que no se sabe que radiologo lo grabo: The file system gives the file no inode number)"
expect_kept "no identity: the recording stays" "$work/unknown.mp3" "$prog"
rm -f "$dictation/unknown.mp3"

finish
