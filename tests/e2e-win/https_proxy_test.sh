#!/usr/bin/env bash
# vask.exe under Wine sends over https through a forward proxy (Squid, from
# Debian's package) named in the user's Internet Settings, as WinINet takes
# it: through the proxy's CONNECT tunnels each recording arrives whole, once,
# under its author, and leaves the cache, with no box; the upload script runs
# once per request. The same again with the proxy turned off, where the proxy
# sees nothing. A TLS front (tests/server/tls_relay.php) stands before the
# upload script on the archive's port 443, with a certificate from a CA of the
# test's own, which only this test's private mount namespace trusts (Wine
# takes the system's certificates as its roots, so the prefix is copied once
# the CA is there).
certs=/etc/ssl/certs
source "$(dirname "$0")/../support/private_mount_namespace.sh"
private_mount_namespace "$certs" "$0" "$@"
command -v squid >/dev/null || { echo "SKIP: no squid (scripts/install-deps installs it)"; exit 77; }
source "$2/tests/support/test_ca.sh"
ca=$(mktemp -d /tmp/vask-e2e-win-ca-XXXXXX)
make_test_ca "$ca" && trust_test_ca "$ca" || { echo "FAIL: cannot trust the test's CA"; rm -rf "$ca"; exit 1; }
source "$(dirname "$0")/lib.sh" "$@"
cleanup_first+=('rm -rf "$ca"')
source "$source_dir/tests/support/real_servers.sh"

archive=$(free_loopback_with 443) || exit 1
proxy=$(free_loopback_with 3128) || exit 1
make_server_certificate "$ca" "$archive" || { fail "no server certificate"; finish; }
start_upload_server "$archive"
php "$source_dir/tests/server/tls_relay.php" "$archive" "$ca/$archive.pem" "$ca/$archive.key" "$archive" \
  >"$work/relay.log" 2>&1 &
real_server_pids+=("$!")
wait_for_port "$archive" 443 "$!" || { fail "the TLS front did not start: $(cat "$work/relay.log")"; finish; }
start_squid "$proxy" "$work/squid" || { fail "Squid did not start"; finish; }
proxy_log="$work/squid/logs/access.log"
proxy_lines() { tail -n "+$((proxy_logged + 1))" "$proxy_log" 2>/dev/null; }

settings='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
use_proxy() {
  reg_set "$settings" ProxyEnable REG_DWORD "$1" && reg_set "$settings" ProxyServer REG_SZ "$proxy:3128" ||
    fail "cannot write the Internet Settings"
}

prog="$work/prog"
make_program "$prog"
head -c 150000 /dev/urandom >"$work/rec01.mp3"
head -c 70000 /dev/urandom >"$work/rec02.mp3"

send() {
  rm -rf "$store" "$work/box.txt" && mkdir -p "$store"
  proxy_logged=$(cat "$proxy_log" 2>/dev/null | wc -l)
  cp "$work/rec01.mp3" "$work/rec02.mp3" "$prog/cache/Dictation/"
  watch_boxes vask "$work/box.txt" 1 60000 press
  start_vask "$prog" "vask://$archive/open?userid=reader7&protocol=https:&rec=1&uid=2"
  for _ in $(seq 600); do
    ours "$vask_pid" || break
    [ -s "$work/box.txt" ] && break
    sleep 0.1
  done
  if [ -s "$work/box.txt" ]; then
    fail "$1: a box: [$(sed -n 's/^text=//p' "$work/box.txt")]"
    end_waiting_run "$prog"
    return
  fi
  kill_ours "$watcher_pid"
  wait_for_vask 10
  expect_eq "$1: exit status" "$status" 0
  expect_each_stored_once "$1" reader7 "$work/rec01.mp3" "$work/rec02.mp3"
  expect_cache_empty "$1: cache emptied" "$prog"
  expect_eq "$1: the script ran once per request" "$(store_requests)" 7
}

use_proxy 1
send "https through the proxy"
# Each request had a tunnel of its own; a request opened ahead and closed
# unsent had one too.
expect_match "https through the proxy: only tunnels to the archive, each opened" \
  "$(proxy_lines | cut -d' ' -f2-4 | sort -u)" "^CONNECT $archive:443 200$"
tunnels=$(proxy_lines | grep -c " CONNECT $archive:443 ")
[ "$tunnels" -ge 7 ] && pass "https through the proxy: $tunnels tunnels for 7 requests" ||
  fail "https through the proxy: $tunnels tunnels for 7 requests"

use_proxy 0
send "https directly"
expect_eq "https directly: the proxy saw nothing" "$(proxy_lines)" ""

finish
