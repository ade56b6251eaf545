#!/usr/bin/env bash
# vask.exe under Wine before Apache with mod_php, with a Squid forward proxy
# and its bypass list in the user's Internet Settings (ProxyEnable,
# ProxyServer, ProxyOverride), as Windows programs take them through WinINet:
# over http and over https (through CONNECT), and directly. Each recording
# arrives whole, once, under its author, and leaves the cache; the script runs
# once per request (Apache's log); through the proxy its log shows each
# request (over http) or its tunnels (over https); with the archive on the
# bypass list the proxy sees nothing. A proxy that asks for credentials (407)
# ends the upload with one line saying so, and the recordings stay. The test's CA is trusted only in the
# test's private mount namespace, where Wine takes it from the system's
# certificates.
source "$(dirname "$0")/../support/private_mount_namespace.sh"
private_mount_namespace /etc/ssl/certs/ca-certificates.crt "$0" "$@"
source "$2/tests/support/test_ca.sh"
ca=$(mktemp -d /tmp/vask-e2e-win-ca-XXXXXX)
make_test_ca "$ca" && trust_test_ca "$ca" || { rm -rf "$ca"; exit 1; }
# The prefix is copied once the CA is trusted: Wine takes the system's
# certificates as its roots.
source "$(dirname "$0")/lib.sh" "$@"
cleanup_first+=('rm -rf "$ca"')
source "$source_dir/tests/support/real_servers.sh"

archive=$(free_loopback_with 443) || exit 1
proxy=$(free_loopback_with 3128) || exit 1
start_apache "$archive" "$work/apache" "$ca" || exit 1
start_squid "$proxy" "$work/squid" || exit 1
asking_proxy=$(free_loopback_with 3128) || exit 1
start_squid "$asking_proxy" "$work/asking-squid" credentials || exit 1
store="$work/apache/store"
origin_log="$work/apache/logs/access.log"
proxy_log="$work/squid/logs/access.log"
prog="$work/prog"
make_program "$prog"
head -c 150000 /dev/urandom >"$work/rec01.mp3"
head -c 70000 /dev/urandom >"$work/rec02.mp3"
settings='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'

# use_proxy BYPASS|- [PROXY]: the proxy (or PROXY) in the user's Internet
# Settings with BYPASS as its bypass list; - for no proxy at all.
use_proxy() {
  if [ "$1" == - ]; then
    reg_set "$settings" ProxyEnable REG_DWORD 0
  else
    reg_set "$settings" ProxyEnable REG_DWORD 1 && reg_set "$settings" ProxyServer REG_SZ "${2:-$proxy}:3128" &&
      reg_set "$settings" ProxyOverride REG_SZ "$1"
  fi || fail "cannot write the Internet Settings"
}

# send WHAT SCHEME: both recordings; a box (a failure) is told and dismissed,
# and the run that then waits is ended.
send() {
  local attempt
  for attempt in 1 2; do
    rm -rf "$store"/* "$work/box.txt" && : >"$origin_log" && : >"$proxy_log"
    cp "$work/rec01.mp3" "$work/rec02.mp3" "$prog/cache/Dictation/"
    watch_boxes vask "$work/box.txt" 1 60000 press
    start_vask "$prog" "vask://$archive/open?userid=reader7&protocol=$2:&rec=1&uid=2"
    for _ in $(seq 600); do
      ours "$vask_pid" || break
      [ -s "$work/box.txt" ] && break
      sleep 0.1
    done
    [ -s "$work/box.txt" ] || break
    end_waiting_run "$prog"
    # Wine's crypt32, on a loaded machine, at times reads the host's roots
    # without the test's CA (12045): such a run is tried once more.
    if [ "$attempt" = 1 ] && grep -q '^text=1 wininet error # 12045 ' "$work/box.txt"; then
      echo "note: $1: Wine did not find the test's CA among its roots; tried again"
      continue
    fi
    fail "$1: a box: $(sed -n 's/^text=//p' "$work/box.txt")"
    return
  done
  kill_ours "$watcher_pid"
  wait_for_vask 10
  expect_eq "$1: exit status" "$status" 0
  expect_each_stored_once "$1" reader7 "$work/rec01.mp3" "$work/rec02.mp3"
  expect_cache_empty "$1: cache emptied" "$prog"
  expect_eq "$1: the script ran once per request" "$(store_requests)" 7
  expect_eq "$1: the archive took seven requests" \
    "$(grep -cE '"POST /vask/upload.php HTTP/1.[01]" 200( |$)' "$origin_log")" 7
}

# Plain http first: in one run of many, a first request over TLS in the fresh
# prefix found the test's CA not yet among Wine's roots (12045).
use_proxy "archive.example;<local>"
send "http through the proxy" http
expect_eq "http through the proxy: it forwarded the seven requests" \
  "$(grep -c "^127.0.0.1 POST http://$archive/vask/upload.php 200 TCP_MISS -$" "$proxy_log")" 7
expect_eq "http through the proxy: no connection to it closed before its request" \
  "$(grep -v " POST http://$archive/vask/upload.php 200 " "$proxy_log")" ""
send "https through the proxy" https
expect_match "https through the proxy: its tunnels" "$(cut -d' ' -f2-4 "$proxy_log" | sort -u)" \
  "^CONNECT $archive:443 200$"

use_proxy -
send "https directly" https
expect_eq "https directly: the proxy saw nothing" "$(cat "$proxy_log")" ""

use_proxy "archive.example;$archive"
for scheme in http https; do
  send "$scheme with the archive on the bypass list" "$scheme"
  expect_eq "$scheme with the archive on the bypass list: the proxy saw nothing" "$(cat "$proxy_log")" ""
done

use_proxy "archive.example" "$asking_proxy"
for scheme in http https; do
  rm -rf "$store"/* "$work/box.txt" && : >"$origin_log"
  cp "$work/rec01.mp3" "$work/rec02.mp3" "$prog/cache/Dictation/"
  watch_boxes vask "$work/box.txt" 1 90000 press
  start_vask "$prog" "vask://$archive/open?userid=reader7&protocol=$scheme:&rec=1&uid=2"
  watcher_result || fail "$scheme through a proxy that asks for credentials: no box"
  end_waiting_run "$prog"
  expect_eq "$scheme through a proxy that asks for credentials: the box says so" \
    "$(sed -n 's/^text=//p' "$work/box.txt")" \
    "1 tiehttp error: the proxy asks for credentials (407 Proxy Authentication Required), which vask does not send$retry_notice"
  expect_kept "$scheme through a proxy that asks for credentials: rec01 stays" "$work/rec01.mp3" "$prog"
  expect_kept "$scheme through a proxy that asks for credentials: rec02 stays" "$work/rec02.mp3" "$prog"
  expect_eq "$scheme through a proxy that asks for credentials: nothing reached the archive" "$(cat "$origin_log")" ""
  rm -f "$prog/cache/Dictation/"*
done

finish
