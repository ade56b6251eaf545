#!/usr/bin/env bash
# The connection-ahead tests again over TLS, where the Linux transport holds
# the next requests' transfers once their handshake is done: the test servers
# serve TLS with a certificate from the test's own CA, which only this run's
# private mount namespace trusts (its copy of the system's folder is mounted
# in the system's place).
# Usage: upload_connection_ahead_tls_test.sh TEST_PROGRAM
set -uo pipefail
system_certs=/etc/ssl/certs

source "$(dirname "$0")/../support/private_mount_namespace.sh"
private_mount_namespace "$system_certs" "$0" "$@"

program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2)
openssl req -x509 "${key[@]}" -keyout ca.key -out ca.pem -subj "/CN=vask test CA" 2>/dev/null &&
  openssl req "${key[@]}" -keyout server.key -out server.csr -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1" 2>/dev/null &&
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -copy_extensions copy \
    -out server.pem 2>/dev/null || { echo "openssl could not make the certificates" >&2; exit 1; }
cp -a "$system_certs" certs || { echo "cannot copy the system's certificates" >&2; exit 1; }
ln -s "$work/ca.pem" "certs/$(openssl x509 -hash -noout -in ca.pem).0"
mount --bind "$work/certs" "$system_certs" || { echo "cannot mount the test's certificates" >&2; exit 1; }

VASK_TEST_TLS_CERT=$work/server.pem VASK_TEST_TLS_KEY=$work/server.key "$program"
