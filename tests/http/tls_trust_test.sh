#!/usr/bin/env bash
# HTTPS trust and TLS sessions of the Linux transport against openssl servers
# on loopback: a session once cached lets neither an untrusted certificate
# nor one that names another host through; issuers are looked up in the
# hashed certificate folder and the CA bundle is never parsed; a CA added to
# or removed from the folder takes effect in the next run.
# The system's folder is replaced by the test's copy in a private mount
# namespace, so the rest of the machine trusts nothing new.
# Usage: tls_trust_test.sh TLS_PROBE SOURCE_DIR
set -uo pipefail
system_certs=/etc/ssl/certs
system_bundle=$system_certs/ca-certificates.crt

source "$(dirname "$0")/../support/private_mount_namespace.sh"
private_mount_namespace "$system_bundle" "$0" "$@"

probe=$1
source "$2/tests/support/e2e_checks.sh" vask-tls
server=

stop_server() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  server=
}
trap 'stop_server; cleanup' EXIT

# The test's CA, and certificates: for 127.0.0.1 and for another host, both
# from that CA, and one for 127.0.0.1 signed by itself.
cd "$work" || exit 1
make_certificate() {  # make_certificate NAME SUBJECT_ALT_NAME [CA]
  local request=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$1.key" -subj "/CN=$1"
                 -addext "subjectAltName=$2" -days 2)
  if [ $# -eq 3 ]; then
    openssl req "${request[@]}" -out "$1.csr" 2>/dev/null &&
      openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -CAcreateserial -days 2 \
        -copy_extensions copy -out "$1.pem" 2>/dev/null
  else
    openssl req -x509 "${request[@]}" -out "$1.pem" 2>/dev/null
  fi || { echo "openssl could not make $1" >&2; exit 1; }
}
make_certificate ca "DNS:vask-test-ca"
make_certificate trusted "IP:127.0.0.1" ca
make_certificate other_host "DNS:archive.example" ca
make_certificate self_signed "IP:127.0.0.1"

# The system's folder with the test's CA added, as update-ca-certificates
# would add it: to the bundle and as a link named by the subject's hash.
cp -a "$system_certs" certs || { echo "cannot copy the system's certificates" >&2; exit 1; }
cat ca.pem >>certs/ca-certificates.crt
ca_link="certs/$(openssl x509 -hash -noout -in ca.pem).0"
ln -s "$work/ca.pem" "$ca_link"
mount --bind "$work/certs" "$system_certs" || { echo "cannot mount the test's certificates" >&2; exit 1; }

# serve NAME PORT: an openssl server with certificate NAME on 127.0.0.1:PORT
# that answers each GET with a page telling how the TLS session began.
serve() {
  stop_server
  openssl s_server -quiet -www -no-CAfile -no-CApath -no-CAstore -accept "127.0.0.1:$2" \
    -cert "$1.pem" -key "$1.key" >/dev/null 2>&1 &
  server=$!
  wait_for_own_port 127.0.0.1 "$2" "$server"
}

port=
for _ in $(seq 20); do
  port=$((20000 + RANDOM % 30000))
  serve trusted "$port" && break
  port=
done
[ -n "$port" ] || { echo "no TLS server could start" >&2; exit 1; }
url="https://127.0.0.1:$port/vask/upload.php"

# One process, servers changing under it on the same address and port.
coproc PROBE { "$probe"; }
ask() {  # ask URL: sets reply to the probe's line for that request
  reply=
  echo "$1" >&"${PROBE[1]}"
  read -r -t 30 reply <&"${PROBE[0]}"
}
last_line() {  # last_line: closes the probe's input; sets reply to its last line
  reply=
  eval "exec ${PROBE[1]}>&-"
  read -r -t 30 reply <&"${PROBE[0]}"
}
ask "$url"
expect_match "trusted server, new session" "$reply" "^ok New, TLS"
ask "$url"
expect_match "trusted server again, session resumed" "$reply" "^ok Reused, TLS"
serve self_signed "$port" || fail "self-signed server did not start"
ask "$url"
expect_eq "untrusted certificate after a cached session" "$reply" "wininet error # 12045 : (Invalid CA Cert)"
serve other_host "$port" || fail "other-host server did not start"
ask "$url"
expect_eq "certificate of another host after a cached session" "$reply" "wininet error # 12038 : (Sec Cert CN Invalid)"
serve trusted "$port" || fail "trusted server did not restart"
ask "$url"
expect_match "trusted server once more" "$reply" "^ok New, TLS"
last_line
expect_eq "CA bundle never parsed" "$reply" "CA bundle opened 0 times"
wait "$PROBE_PID" 2>/dev/null

# Plain HTTP never reads the bundle.
closed=$((port + 1))
expect_eq "plain HTTP, no CA bundle" "$(echo "http://127.0.0.1:$closed/" | "$probe" | tr '\n' '|')" \
  "wininet error # 12029 : (Cannot connect)|CA bundle opened 0 times|"

# The folder changed on disk between runs: the next run trusts what it holds.
rm "$ca_link"
expect_eq "CA removed, next run refuses" "$(echo "$url" | "$probe" | head -1)" \
  "wininet error # 12045 : (Invalid CA Cert)"
ln -s "$work/ca.pem" "$ca_link"
expect_match "CA added again, next run trusts" "$(echo "$url" | "$probe" | head -1)" "^ok New, TLS"

finish
