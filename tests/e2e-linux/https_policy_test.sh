#!/usr/bin/env bash
# Without a display: an https:// entry of the administrator's policy file and
# an https link: sent, over TLS. A TLS front of the test's own stands before
# the upload server; the program trusts its certificate only inside a private
# mount namespace, where a hashed certificate folder holding it alone stands
# in for the system's.
certs=/etc/ssl/certs
unshare --mount true 2>/dev/null || { echo "SKIP: no private mount namespace (needs root)"; exit 77; }
[ -d "$certs" ] || { echo "SKIP: no $certs"; exit 77; }
source "$(dirname "$0")/server_check_lib.sh" "$@"

mkdir -p "$work/tls/trusted"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/tls/key.pem" -out "$work/tls/cert.pem" -days 2 \
  -subj "/CN=$link_server" -addext "subjectAltName=IP:$link_server" >/dev/null 2>&1
cp "$work/tls/cert.pem" "$work/tls/trusted/$(openssl x509 -hash -noout -in "$work/tls/cert.pem").0"
php "$source_dir/tests/server/tls_relay.php" "$link_server" "$work/tls/cert.pem" "$work/tls/key.pem" \
  "$link_server" >"$work/tls/relay.log" 2>&1 &
relay_pid=$!
if wait_for_port "$link_server" 443 "$relay_pid"; then
  cp "$work/rec01.mp3" "$prog/cache/Dictation/"
  printf 'AllowedServers=https://%s\n' "$link_server" >"$work/policy.conf"
  note_connections
  (cd "$work" && unshare --mount sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh \
     "$work/tls/trusted" "$certs" env -u DISPLAY -u WAYLAND_DISPLAY LD_PRELOAD="$redirect" \
     VASK_TEST_POLICY_FILE="$work/policy.conf" timeout 30 "$prog/vask" \
     "vask://$link_server/open?userid=reader7&protocol=https:&rec=1&uid=2" 2>"$work/stderr" >/dev/null)
  expect_eq "https only, https link: balloon" "$(cat "$work/stderr")" \
    "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
  received "https only, https link"
else
  fail "the TLS front did not start: $(cat "$work/tls/relay.log")"
fi
kill "$relay_pid" 2>/dev/null

finish
