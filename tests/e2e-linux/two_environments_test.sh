#!/usr/bin/env bash
# Without a display, as root: runs of one account whose environments differ
# (HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR) keep one set of records and one lock
# of the dictation folder, in the account's home as the user database has it.
# The dictation folder is another account's, as the package's is, so that its
# lock is a lock file of the account's own. One run waits per server; a
# recording that a run noted under its radiologist goes under that
# radiologist with a run of another environment; two runs of two
# environments at once send one recording once, whole; and without the
# account's records folder nothing is sent, the recording stays, and the
# message and --pending say why.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
prog="$work/prog"
make_program "$prog"
dictation="$prog/cache/Dictation"
chown 64790 "$dictation" 2>/dev/null \
  || { echo "SKIP: the dictation folder cannot be made another account's (needs root)"; exit 77; }
mkdir -p "$work/new"
# The viewer stand-in leaves in the cache what waits in $work/new, as the
# real viewer leaves the recording it made.
cat >"$prog/bin/vaskviewer" <<VIEWER
#!/bin/sh
for f in "$work"/new/*.mp3; do [ -f "\$f" ] && mv "\$f" "$prog/cache/Dictation/"; done
exit 0
VIEWER
link() { echo "vask://$address/open?userid=$1&protocol=http:&rec=1&uid=1"; }
# in_environment N COMMAND...: COMMAND with environment N's own home, state
# and runtime folders.
in_environment() {
  local n=$1
  shift
  mkdir -p "$work/env$n/home" "$work/env$n/state" && mkdir -p -m 0700 "$work/env$n/run"
  HOME="$work/env$n/home" XDG_STATE_HOME="$work/env$n/state" XDG_RUNTIME_DIR="$work/env$n/run" "$@"
}

# One run of the account waits per server, whatever its environment: a run
# of another environment whose batch fails for the same server ends as
# before.
head -c 100000 /dev/urandom >"$work/rec00.mp3"
cp "$work/rec00.mp3" "$dictation/"
stderr_file="$work/stderr-first" in_environment 1 start_headless "$prog" "$(link reader7)"
first=$vask_pid
wait_for_line "$work/stderr-first" '^vask: waiting: ' 20 && pass "one environment: the run waits, its server down" \
  || fail "one environment: the run does not wait"
stderr_file="$work/stderr-second" in_environment 2 start_headless "$prog" "$(link reader7)"
wait_for_end "$vask_pid" 20
expect_eq "another environment: the run ends" "$status" 0
expect_eq "another environment: it does not wait beside the first" \
  "$(grep -c '^vask: waiting: ' "$work/stderr-second")" 0
end_waiting_run "$first" "$work/stderr-first"
expect_eq "one environment: the waiting run ends at the session's end" "$status" 0
rm -f "$dictation/rec00.mp3"

# Noted in one environment, sent from the other under its radiologist.
head -c 100000 /dev/urandom >"$work/dictA.mp3"
cp "$work/dictA.mp3" "$work/new/"
in_environment 1 run_headless "$prog" "$(link readerA)"
expect_eq "noted: the run waited, its server down" "$waited" yes
expect_kept "noted: the recording stays" "$work/dictA.mp3" "$prog"
start_upload_server "$address"
in_environment 2 run_headless "$prog" "$(link readerB)"
expect_eq "another environment: balloon" "$(cat "$work/stderr")" \
  "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
expect_stored "another environment: stored under the radiologist who recorded it" readerA "$work/dictA.mp3"
[ ! -e "$store/users/readerB/dictA.mp3" ] && pass "another environment: not under the one who clicked" \
  || fail "another environment: stored under readerB"
expect_eq "another environment: the record is gone" "$(ls "$records" | grep -c '\.owner$')" 0

# Two environments at once: one lock, so one upload of the recording.
fresh_store 20
head -c 3000000 /dev/urandom >"$work/long.mp3"
cp "$work/long.mp3" "$dictation/"
(cd "$work" && in_environment 1 env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$prog/vask" "$(link reader7)" \
  >/dev/null 2>"$work/stderr.1") &
one=$!
(cd "$work" && in_environment 2 env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$prog/vask" "$(link reader7)" \
  >/dev/null 2>"$work/stderr.2") &
two=$!
expect_each_exits_zero "two environments at once" "$one" "$two"
expect_each_stored_once "two environments at once" reader7 "$work/long.mp3"
expect_cache_empty "two environments at once: cache emptied" "$prog"

# The account's records folder cannot be had: nothing is sent, whatever
# folder the environment names.
fresh_store 0
mkdir -p "${records%/*}" && rm -rf "$records" && echo "not a folder" >"$records"
head -c 100000 /dev/urandom >"$work/dictD.mp3"
cp "$work/dictD.mp3" "$dictation/"
note_connections
in_environment 1 run_headless "$prog" "$(link readerD)"
expect_eq "no records folder: the run ends" "$status $waited" "0 no"
expect_nothing_sent "no records folder" "$work/dictD.mp3" "$prog"
expect_match "no records folder: the message says why" "$(cat "$work/stderr")" \
  "No se ha enviado ningun dictado de \"$dictation\": vask no puede usar la carpeta de esta cuenta donde anota quien grabo cada dictado \(.*$account_home/.local/state/vask.*\)\. Los dictados quedan en el equipo y se envian cuando esa carpeta se pueda usar\."
(cd "$work" && "$prog/vask" --pending >"$work/pending")
expect_match "no records folder: --pending says why it waits" "$(cat "$work/pending")" \
  "^dictD\.mp3: 100000 bytes, .*, sin anotar; espera porque vask no puede usar la carpeta de esta cuenta donde anota quien grabo cada dictado \(.*$account_home/.local/state/vask.*\); no se envia nada hasta que se pueda usar$"

finish
