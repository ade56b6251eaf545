#!/usr/bin/env bash
# Without a display: a Squid forward proxy taken from the environment as Linux
# programs take it (http_proxy, https_proxy, no_proxy), before Apache with
# mod_php; over http, or over https through CONNECT (the test's CA trusted
# only in the test's private mount namespace), there also before nginx with
# PHP-FPM. Through the proxy each recording arrives whole, once, under its
# author, and leaves the cache; the script runs once per request (the
# archive's log); over http the proxy's log shows each request and no
# connection closed before its request. With the archive on the bypass list
# the proxy sees nothing.
# Usage: proxy_test.sh BUILD_DIR SOURCE_DIR http|https
scheme=$3
if [ "$scheme" == https ]; then
  source "$(dirname "$0")/../support/private_mount_namespace.sh"
  private_mount_namespace /etc/ssl/certs/ca-certificates.crt "$0" "$@"
fi
source "$(dirname "$0")/lib.sh" "$@"
source "$source_dir/tests/support/real_servers.sh"

proxy=$(free_loopback_with 3128) || exit 1
declare -A archive
archives=(apache)
ca=
if [ "$scheme" == https ]; then
  ca="$work/ca"
  make_test_ca "$ca" && trust_test_ca "$ca" || exit 1
  archives+=(nginx)
fi
archive[apache]=$(free_loopback_with 443) || exit 1
start_apache "${archive[apache]}" "$work/apache" $ca || exit 1
if [ "$scheme" == https ]; then
  archive[nginx]=$(free_loopback_with 443) || exit 1
  start_nginx "${archive[nginx]}" "$work/nginx" $ca && start_php_fpm "$work/nginx" || exit 1
fi
start_squid "$proxy" "$work/squid" || exit 1
proxy_log="$work/squid/logs/access.log"
prog="$work/prog"
make_program "$prog"
head -c 150000 /dev/urandom >"$work/rec01.mp3"
head -c 70000 /dev/urandom >"$work/rec02.mp3"

# send WHAT SERVER NO_PROXY: both recordings to SERVER (apache or nginx)
# through the proxy of the environment, with NO_PROXY as its bypass list;
# checks what the archive got.
send() {
  local address=${archive[$2]}
  store="$work/$2/store"
  rm -rf "$store"/* && : >"$work/$2/logs/access.log"
  cp "$work/rec01.mp3" "$work/rec02.mp3" "$prog/cache/Dictation/"
  http_proxy="http://$proxy:3128" https_proxy="http://$proxy:3128" no_proxy="$3" \
    run_headless "$prog" "vask://$address/open?userid=reader7&protocol=$scheme:&rec=1&uid=2"
  expect_eq "$1: exit status" "$status" 0
  expect_eq "$1: the balloon" "$(cat "$work/stderr")" "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
  expect_each_stored_once "$1" reader7 "$work/rec01.mp3" "$work/rec02.mp3"
  expect_cache_empty "$1: cache emptied" "$prog"
  expect_eq "$1: the script ran once per request" "$(store_requests)" 7
  expect_eq "$1: the archive took seven requests" \
    "$(grep -cE '"POST /vask/upload.php HTTP/1.[01]" 200( |$)' "$work/$2/logs/access.log")" 7
}

for server in "${archives[@]}"; do
  : >"$proxy_log"
  send "$scheme to $server through the proxy" "$server" "localhost,archive.example"
  if [ "$scheme" == http ]; then
    expect_eq "http: the proxy forwarded the seven requests" \
      "$(grep -c "^127.0.0.1 POST http://${archive[$server]}/vask/upload.php 200 TCP_MISS -$" "$proxy_log")" 7
    expect_eq "http: no connection to the proxy closed before its request" \
      "$(grep -v " POST http://${archive[$server]}/vask/upload.php 200 " "$proxy_log")" ""
  else
    expect_match "https to $server: the requests went through the proxy's tunnels" \
      "$(cut -d' ' -f2-4 "$proxy_log" | sort -u)" "^CONNECT ${archive[$server]}:443 200$"
  fi
  : >"$proxy_log"
  send "$scheme to $server with the archive on the bypass list" "$server" "localhost,${archive[$server]}"
  expect_eq "$scheme to $server: the bypassed proxy saw nothing" "$(cat "$proxy_log")" ""
done

finish
