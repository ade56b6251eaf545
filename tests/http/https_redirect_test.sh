#!/usr/bin/env bash
# A request sent over TLS never follows a redirect to http: it fails with
# WinINet's 12040, and nothing goes out in clear text; a redirect from https
# to https is still followed. The TLS server (openssl s_server) has a
# certificate of its own, which the client trusts through a private mount
# namespace where it stands in for the system's trust store.
# Usage: https_redirect_test.sh PROBE [WINEPREFIX]   (under Wine, the prefix to copy)
set -uo pipefail
probe=$1
wineprefix=${2:-}
source "$(dirname "$0")/../support/wine.sh"
source "$(dirname "$0")/../support/upload_server.sh"

unshare --mount true 2>/dev/null || { echo "SKIP: no private mount namespace (needs root)"; exit 77; }
bundle=/etc/ssl/certs/ca-certificates.crt
[ -f "$bundle" ] || { echo "SKIP: no system trust store at $bundle"; exit 77; }

dir=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  [ -n "$wineprefix" ] && bash "$(dirname "$0")/../support/wine_prefix.sh" down "$dir" wineprefix
  rm -rf "$dir"
}
trap cleanup EXIT
# Under Wine, a copy of the build's prefix for this test alone.
if [ -n "$wineprefix" ]; then
  env -u DISPLAY bash "$(dirname "$0")/../support/wine_prefix.sh" up "$dir" wineprefix "$wineprefix" &&
    use_wine_prefix "$dir/wineprefix" || { echo "FAIL: no Wine prefix"; exit 1; }
fi

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/key.pem" -out "$dir/cert.pem" -days 2 \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:127.0.0.1 >/dev/null 2>&1 || { echo "FAIL: no certificate"; exit 1; }

mkdir "$dir/trusted" && cp "$dir/cert.pem" "$dir/trusted/$(openssl x509 -hash -noout -in "$dir/cert.pem").0" ||
  { echo "FAIL: no hashed certificate folder"; exit 1; }

# s_server -HTTP serves each file of its folder as a whole reply. The clear
# text port has no listener: a client that followed would fail to connect.
port=
for attempt in 1 2 3 4 5; do
  candidate=$((20000 + RANDOM % 20000))
  plain_port=$((candidate + 1))
  printf 'HTTP/1.0 307 Temporary Redirect\r\nLocation: http://127.0.0.1:%s/vask/upload.php\r\nContent-Length: 0\r\n\r\n' \
    "$plain_port" >"$dir/to-http"
  printf 'HTTP/1.0 307 Temporary Redirect\r\nLocation: http://127.0.0.2:%s/vask/upload.php\r\nContent-Length: 0\r\n\r\n' \
    "$plain_port" >"$dir/to-http-elsewhere"
  printf 'HTTP/1.0 302 Found\r\nLocation: https://127.0.0.1:%s/ok\r\nContent-Length: 0\r\n\r\n' "$candidate" >"$dir/to-https"
  printf 'HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\nOK\r\n' >"$dir/ok"
  (cd "$dir" && exec openssl s_server -quiet -HTTP -accept "127.0.0.1:$candidate" -cert cert.pem -key key.pem \
     >"$dir/server.log" 2>&1) &
  server_pid=$!
  if wait_for_own_port 127.0.0.1 "$candidate" "$server_pid"; then port=$candidate; break; fi
  kill "$server_pid" 2>/dev/null
  server_pid=
done
[ -n "$port" ] || { echo "FAIL: the TLS server did not start"; cat "$dir/server.log"; exit 1; }

run_probe() {  # run_probe URL: the probe's answer, with the server's certificate trusted
  if [ -n "$wineprefix" ]; then
    unshare --mount sh -c 'mount --bind "$1" "$2" && exec "$3" "$4" "$5"' \
      sh "$dir/cert.pem" "$bundle" "$wine" "$probe" "$1" 2>/dev/null | tr -d '\r'
  else
    # The Linux client looks issuers up in the hashed certificate folder.
    unshare --mount sh -c 'mount --bind "$1" "$2" && exec "$3" "$4"' sh "$dir/trusted" "$(dirname "$bundle")" \
      "$probe" "$1"
  fi
}

status=0
check() {  # check WHAT GOT EXPECTED
  if [ "$2" = "$3" ]; then echo "PASS: $1"; else echo "FAIL: $1: got '$2', expected '$3'"; status=1; fi
}
check "the certificate is trusted" "$(run_probe "https://127.0.0.1:$port/ok")" "reply: OK"
check "https to https is followed" "$(run_probe "https://127.0.0.1:$port/to-https")" "reply: OK"
check "https to http is refused" "$(run_probe "https://127.0.0.1:$port/to-http")" \
  "error: wininet error # 12040 : (Unknown WININET error # 12040)"
check "https to http on another host is refused" "$(run_probe "https://127.0.0.1:$port/to-http-elsewhere")" \
  "error: wininet error # 12040 : (Unknown WININET error # 12040)"
exit $status
