#!/usr/bin/env bash
# Without a display: the chunk files of an upload go to the account's own
# chunk folder ($XDG_RUNTIME_DIR/vask, mode 0700), never to the working
# directory; a vask killed with SIGKILL in the middle of an upload leaves its
# chunk file there alone, and the next run removes it and sends the
# recording whole.
source "$(dirname "$0")/lib.sh" "$@"

address=$(free_loopback)
start_upload_server "$address"
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=http:&rec=1&uid=1"
mkdir -p "$work/cwd" "$work/run"
head -c 300000 /dev/urandom >"$work/rec01.mp3"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"

cd "$work/cwd" || exit 1
export XDG_RUNTIME_DIR="$work/run"
run_in_cwd() { env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$prog/vask" "$link" 2>"$work/stderr" >/dev/null; }

# The second chunk's reply is held back; vask is killed while it waits.
echo '2 sleep 4' >"$store/control"
env -u DISPLAY -u WAYLAND_DISPLAY "$prog/vask" "$link" 2>/dev/null >/dev/null &
pid=$!
wait_for_requests 2 || fail "the second chunk never came"
# The second chunk's file stays until its reply: vask is killed with it there.
for _ in $(seq 100); do ls -A "$work/run/vask" 2>/dev/null | grep -qE '^[0-9A-F]{1,4}\.TMP$' && break; sleep 0.05; done
kill -KILL "$pid"
wait "$pid" 2>/dev/null
expect_eq "nothing in the working directory" "$(ls -A "$work/cwd")" ""
expect_eq "the chunk folder is the account's alone" "$(stat -c %a "$work/run/vask")" 700
expect_match "the killed run's chunk file stays in the chunk folder" "$(ls -A "$work/run/vask")" '^[0-9A-F]{1,4}\.TMP$'
expect_kept "the recording stays" "$work/rec01.mp3" "$prog"

# The next run removes the stray chunk file and sends the recording whole.
rm -f "$store/control"
run_in_cwd
expect_eq "next run: balloon" "$(cat "$work/stderr")" "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
expect_stored "next run: stored whole" reader7 "$work/rec01.mp3"
expect_eq "next run: no chunk file left" "$(ls -A "$work/run/vask")" ""
expect_eq "next run: nothing in the working directory" "$(ls -A "$work/cwd")" ""

finish
