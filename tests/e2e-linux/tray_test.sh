#!/usr/bin/env bash
# On a display with a real notification area (a StatusNotifierItem host from
# Debian's packages, on a private session bus): the waiting run's icon, driven
# as a person would. The balloon and then the wait are read in the icon's
# tooltip through the host; "Enviar ahora" from the icon's menu sends at once,
# "Salir" ends the run with every recording still in the folder.
for tool in gtk-sni-tray-standalone dbus-run-session gdbus xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/lib.sh" "$@"
source "$source_dir/tests/support/tray_host.sh"

# The checks run on a session bus of their own. What the bus starts for them
# (a notification daemon for the balloons) may outlive the bus, holding this
# test's output open: whatever still runs with the session's mark is ended
# here. No accessibility bus is asked for.
if [ -z "${VASK_IN_SESSION:-}" ]; then
  with_display
  NO_AT_BRIDGE=1 VASK_IN_SESSION="$work" dbus-run-session -- bash "$0" "$@"
  status=$?
  for pid in $(grep -lzxF "VASK_IN_SESSION=$work" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3); do
    kill -9 "$pid" 2>/dev/null
  done
  exit $status
fi
start_tray_host "$work/tray.log" || exit 1
cleanup_first+=('kill_ours "$tray_host_pid"')

address=$(free_loopback) || exit 1
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=http:&rec=1&uid=2"
head -c 150000 /dev/urandom >"$work/rec01.mp3"
head -c 70000 /dev/urandom >"$work/rec02.mp3"

# wait_run WHAT: the server is down; vask runs with both recordings, its box
# is dismissed, and the host shows its icon: first with the balloon, then the
# wait in its tooltip. Sets vask_pid and item.
wait_run() {
  cp "$work/rec01.mp3" "$work/rec02.mp3" "$prog/cache/Dictation/"
  (cd "$work" && exec env -u WAYLAND_DISPLAY "$prog/vask" "$link" 2>"$work/stderr") &
  vask_pid=$!
  started_pids+=("$vask_pid")
  failed_at=$(date +%s)
  box=$(wait_for_box "$vask_pid")
  [ -n "$box" ] && dismiss_box "$box" "$vask_pid" || fail "$1: no box of the failure"
  item=$(tray_item 10) || { fail "$1: no icon in the notification area"; return 1; }
  # The balloon comes once the box is dismissed.
  local tip=
  for _ in $(seq 50); do
    tip=$(tray_tooltip $item)
    [[ $tip == dialog-error'|'* ]] && break
    sleep 0.1
  done
  expect_match "$1: the balloon, in the tooltip through the host" "$tip" \
    '^dialog-error\|Envio de archivo\|Ha fallado el envio del archivo rec0[12]\.mp3$'
  # The host shows the balloon for its 10 s, then the tooltip again.
  for _ in $(seq 150); do
    tip=$(tray_tooltip $item)
    [[ $tip == '|vask: 2 dictados esperan'* ]] && break
    sleep 0.1
  done
  local at
  for at in "$(date -d "@$((failed_at + 30))" +%H:%M)" "$(date -d "@$((failed_at + 31))" +%H:%M)" ""; do
    [ "$tip" == "|vask: 2 dictados esperan para enviarse; proximo intento a las $at|" ] && break
  done
  [ -n "$at" ] && pass "$1: the wait in the tooltip ($tip)" || fail "$1: the tooltip: [$tip]"
  expect_eq "$1: nothing on standard error, which nobody reads on a desktop" "$(grep -c '^vask: waiting' "$work/stderr")" 0
}

# "Salir": the run ends, every recording stays.
wait_run "Salir"
if open_icon_menu >/dev/null; then choose_menu_item 2 2; else fail "Salir: the host opened no menu"; fi
clicked=$(date +%s%N)
wait_for_end "$vask_pid" 10
expect_eq "Salir: the run ends" "$status" 0
expect_kept "Salir: rec01 stays" "$work/rec01.mp3" "$prog"
expect_kept "Salir: rec02 stays" "$work/rec02.mp3" "$prog"
after=$(( ($(date +%s%N) - clicked) / 1000000 ))
[ "$after" -lt 5000 ] && pass "Salir: at once ($after ms)" || fail "Salir: ended $after ms after the click"

# "Enviar ahora", with the server back: a request reaches it at once, the
# recordings go, and the run ends.
wait_run "Enviar ahora"
start_upload_server "$address"
if open_icon_menu >/dev/null; then choose_menu_item 1 2; else fail "Enviar ahora: the host opened no menu"; fi
clicked=$(date +%s%N)
for _ in $(seq 50); do [ "$(store_requests)" -ge 1 ] && break; sleep 0.1; done
after=$(( ($(date +%s%N) - clicked) / 1000000 ))
[ "$(store_requests)" -ge 1 ] && [ "$after" -lt 5000 ] && pass "Enviar ahora: a request at once ($after ms)" ||
  fail "Enviar ahora: no request within $after ms"
wait_for_end "$vask_pid" 20
expect_eq "Enviar ahora: the run ends" "$status" 0
expect_each_stored_once "Enviar ahora" reader7 "$work/rec01.mp3" "$work/rec02.mp3"
expect_cache_empty "Enviar ahora: cache emptied" "$prog"

finish
