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

ca=$(mktemp -d /tmp/vask-e2e-win-ca-XXXXXX)
trust_test_ca() {
  local key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2)
  openssl req -x509 "${key[@]}" -keyout "$ca/ca.key" -out "$ca/ca.pem" -subj "/CN=vask test CA" 2>/dev/null &&
    cp -a "$certs" "$ca/certs" && cat "$ca/ca.pem" >>"$ca/certs/ca-certificates.crt" &&
    ln -s "$ca/ca.pem" "$ca/certs/$(openssl x509 -hash -noout -in "$ca/ca.pem").0" &&
    mount --bind "$ca/certs" "$certs"
}
trust_test_ca || { echo "FAIL: cannot trust the test's CA"; rm -rf "$ca"; exit 1; }
source "$(dirname "$0")/lib.sh" "$@"
relay_pid= proxy_pid=
stop_servers() {
  local pid
  for pid in $relay_pid $proxy_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  return 0
}
cleanup_first+=(stop_servers 'rm -rf "$ca"')

# claim_loopback PORT...: a loopback address of this test's own (port 80 free,
# see free_loopback) where nothing listens on PORT either; an address taken
# there stays claimed, so that it is not offered again.
claim_loopback() {
  local address port taken
  for _ in $(seq 20); do
    address=$(free_loopback) || return 1
    taken=
    for port in "$@"; do
      ss -Hltn "sport = :$port" | awk '{ print $4 }' | grep -qxF "$address:$port" && taken=1
    done
    [ -z "$taken" ] && { echo "$address"; return 0; }
  done
  echo "no loopback address with ports 80 $* free" >&2
  return 1
}
archive=$(claim_loopback 443) || exit 1
proxy=$(claim_loopback 3128) || exit 1

# The archive: the upload script on port 80, behind the TLS front on 443.
# Wine matches the host against the certificate's names only, never its
# addresses: the address is a DNS name of it too.
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$ca/server.key" \
  -subj "/CN=$archive" -addext "subjectAltName=IP:$archive,DNS:$archive" -out "$ca/server.csr" 2>/dev/null &&
  openssl x509 -req -in "$ca/server.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca.key" -CAcreateserial -days 2 \
    -copy_extensions copy -out "$ca/server.pem" 2>/dev/null || { fail "no server certificate"; finish; }
start_upload_server "$archive"
php "$source_dir/tests/server/tls_relay.php" "$archive" "$ca/server.pem" "$ca/server.key" "$archive" \
  >"$work/relay.log" 2>&1 &
relay_pid=$!
wait_for_port "$archive" 443 "$relay_pid" || { fail "the TLS front did not start: $(cat "$work/relay.log")"; finish; }

# The proxy, as the test's own process on the proxy's address alone: no
# cache, every request allowed. Started by root, Squid works as the user
# proxy, who owns its folder (the work folder is root's alone).
squid_dir=$(mktemp -d /tmp/vask-e2e-win-squid-XXXXXX)
cleanup_first+=('rm -rf "$squid_dir"')
cat >"$squid_dir/squid.conf" <<EOF
http_port $proxy:3128
pid_filename $squid_dir/squid.pid
cache_log $squid_dir/cache.log
access_log stdio:$squid_dir/access.log
netdb_filename none
cache deny all
http_access allow all
pinger_enable off
shutdown_lifetime 0 seconds
EOF
[ "$(id -u)" -eq 0 ] && chown -R proxy "$squid_dir"
squid -f "$squid_dir/squid.conf" -N -d1 >"$squid_dir/out.log" 2>&1 &
proxy_pid=$!
wait_for_port "$proxy" 3128 "$proxy_pid" ||
  { fail "Squid did not start: $(grep -m3 -iE 'fatal|error' "$squid_dir/out.log")"; finish; }
proxy_log="$squid_dir/access.log"
# proxy_lines: what the proxy logged since the case began (the log is
# Squid's, open for appending, so a case notes where it began).
proxy_lines() { tail -n "+$((proxy_logged + 1))" "$proxy_log" 2>/dev/null; }

settings='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
# use_proxy 1|0: the proxy turned on or off in the user's Internet Settings.
use_proxy() {
  "$wine" reg add "$settings" /v ProxyEnable /t REG_DWORD /d "$1" /f >/dev/null 2>&1 &&
    "$wine" reg add "$settings" /v ProxyServer /t REG_SZ /d "$proxy:3128" /f >/dev/null 2>&1 ||
    fail "cannot write the Internet Settings"
}

prog="$work/prog"
make_program "$prog"
head -c 150000 /dev/urandom >"$work/rec01.mp3"
head -c 70000 /dev/urandom >"$work/rec02.mp3"

# send WHAT: both recordings over https, seven requests (three chunks and a
# save, two chunks and a save); a box (a failure) is told and dismissed, and
# the run that then waits is ended.
send() {
  rm -rf "$store" "$work/box.txt" && mkdir -p "$store"
  proxy_logged=$(cat "$proxy_log" 2>/dev/null | wc -l)
  cp "$work/rec01.mp3" "$work/rec02.mp3" "$prog/cache/Dictation/"
  watch_boxes vask "$work/box.txt" 1 60000 press
  start_vask "$prog" "vask://$archive/open?userid=reader7&protocol=https:&rec=1&uid=2"
  for _ in $(seq 600); do
    kill -0 "$vask_pid" 2>/dev/null || break
    [ -s "$work/box.txt" ] && break
    sleep 0.1
  done
  if [ -s "$work/box.txt" ]; then
    fail "$1: a box: [$(sed -n 's/^text=//p' "$work/box.txt")]"
    end_waiting_run "$prog"
    return
  fi
  kill "$watcher_pid" 2>/dev/null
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
  "$(proxy_lines | awk '{ print $6, $7, substr($4, length($4) - 2) }' | sort -u)" "^CONNECT $archive:443 200$"
tunnels=$(proxy_lines | grep -c " CONNECT $archive:443 ")
[ "$tunnels" -ge 7 ] && pass "https through the proxy: $tunnels tunnels for 7 requests" ||
  fail "https through the proxy: $tunnels tunnels for 7 requests"

use_proxy 0
send "https directly"
expect_eq "https directly: the proxy saw nothing" "$(proxy_lines)" ""

finish
