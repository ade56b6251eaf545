#!/usr/bin/env bash
# Without a display: recordings sent to Apache 2.4 with mod_php, as a hospital
# runs the upload script, with mod_deflate on; over http, or over https with
# mod_ssl and a certificate from the test's CA, which only the test's private
# mount namespace trusts. Each recording arrives whole, once, under its
# author, and leaves the cache; the script runs once per request (Apache's
# log); a reply that mod_deflate compresses reaches the message decoded.
# Usage: apache_test.sh BUILD_DIR SOURCE_DIR http|https
scheme=$3
if [ "$scheme" == https ]; then
  source "$(dirname "$0")/../support/private_mount_namespace.sh"
  private_mount_namespace /etc/ssl/certs/ca-certificates.crt "$0" "$@"
fi
source "$(dirname "$0")/lib.sh" "$@"
source "$source_dir/tests/support/real_servers.sh"

address=$(free_loopback_with 443) || exit 1
ca=
if [ "$scheme" == https ]; then
  ca="$work/ca"
  make_test_ca "$ca" && trust_test_ca "$ca" || exit 1
fi
start_apache "$address" "$work/apache" $ca || exit 1
store="$work/apache/store"
access_log="$work/apache/logs/access.log"
prog="$work/prog"
make_program "$prog"
link="vask://$address/open?userid=reader7&protocol=$scheme:&rec=1&uid=2"

# 150 000 bytes are three chunks and the save, 70 000 two and the save.
head -c 150000 /dev/urandom >"$work/rec01.mp3"
head -c 70000 /dev/urandom >"$work/rec02.mp3"
cp "$work/rec01.mp3" "$work/rec02.mp3" "$prog/cache/Dictation/"
run_headless "$prog" "$link"
expect_eq "$scheme: exit status" "$status" 0
expect_eq "$scheme: the balloon" "$(cat "$work/stderr")" "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
expect_each_stored_once "$scheme" reader7 "$work/rec01.mp3" "$work/rec02.mp3"
expect_cache_empty "$scheme: cache emptied" "$prog"
expect_eq "$scheme: the script ran once per request" "$(store_requests)" 7
expect_eq "$scheme: Apache took seven requests, each answered 200" \
  "$(grep -c '"POST /vask/upload.php HTTP/1.0" 200 ' "$access_log")" 7
expect_eq "$scheme: and no other" "$(wc -l <"$access_log")" 7
if [ "$scheme" == https ]; then
  expect_eq "https: every request over TLS" "$(grep -cE ' TLSv1\.[23]$' "$access_log")" 7
fi

# A refusal long enough for mod_deflate to compress it (it leaves the short
# "OK" and "END" as they are): the message shows it decoded, and the
# recording stays.
refusal="ERROR el disco del archivo esta lleno:$(printf ' no queda sitio%.0s' $(seq 20))"
echo "$(( $(cat "$store/counter") + 1 )) reply $refusal" >"$store/control"
cp "$work/rec02.mp3" "$prog/cache/Dictation/"
run_headless "$prog" "$link"
expect_eq "$scheme: Apache compressed the refusal" "$(tail -n 1 "$access_log" | cut -d'"' -f4)" gzip
expect_eq "$scheme: the message shows it decoded" "$(grep '^vask: message: ' "$work/stderr")" \
  "vask: message: $refusal$retry_notice"
expect_kept "$scheme: the refused recording stays" "$work/rec02.mp3" "$prog"

finish
