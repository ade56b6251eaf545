#!/usr/bin/env bash
# Without a display: a Squid forward proxy from the environment that asks for
# credentials (407), to a request over http and to the CONNECT of a tunnel
# over https. The upload ends with one line saying that the proxy asks for
# credentials, which vask does not send (not the proxy's page, as if it were
# the archive's reply); the recording stays, nothing reaches the archive.
source "$(dirname "$0")/lib.sh" "$@"
source "$source_dir/tests/support/real_servers.sh"

archive=$(free_loopback_with 443) || exit 1
proxy=$(free_loopback_with 3128) || exit 1
make_test_ca "$work/ca" || exit 1
start_apache "$archive" "$work/apache" "$work/ca" || exit 1
start_squid "$proxy" "$work/squid" credentials || exit 1
store="$work/apache/store"
origin_log="$work/apache/logs/access.log"
proxy_log="$work/squid/logs/access.log"
head -c 150000 /dev/urandom >"$work/rec01.mp3"

# A program folder for each scheme: a recording that stayed is noted for the
# server it was meant for, and http://host is not https://host.
for scheme in http https; do
  prog="$work/prog-$scheme"
  make_program "$prog"
  cp "$work/rec01.mp3" "$prog/cache/Dictation/"
  : >"$proxy_log"
  http_proxy="http://$proxy:3128" https_proxy="http://$proxy:3128" \
    run_headless "$prog" "vask://$archive/open?userid=reader7&protocol=$scheme:&rec=1&uid=2"
  expect_eq "$scheme: the message says that the proxy asks for credentials, which vask does not send" \
    "$(grep '^vask: message: ' "$work/stderr")" \
    "vask: message: 1 tiehttp error: the proxy asks for credentials (407 Proxy Authentication Required), which vask does not send$retry_notice"
  expect_match "$scheme: the proxy answered 407" "$(cat "$proxy_log")" " 407 TCP_DENIED "
  expect_kept "$scheme: the recording stays" "$work/rec01.mp3" "$prog"
  expect_eq "$scheme: nothing reached the archive" "$(cat "$origin_log")" ""
done

finish
