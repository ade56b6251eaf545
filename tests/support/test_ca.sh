# Sourced by the tests that speak TLS to servers of their own: the test's CA,
# certificates from it, and the system's trust in it inside the test's
# private mount namespace only (private_mount_namespace.sh).

# make_test_ca DIR: DIR/ca.pem and DIR/ca.key, the test's CA.
make_test_ca() {
  mkdir -p "$1"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$1/ca.key" \
    -out "$1/ca.pem" -subj "/CN=vask test CA" -days 2 >/dev/null 2>&1 ||
    { echo "openssl could not make the test's CA" >&2; return 1; }
}
# make_server_certificate CA_DIR ADDRESS: CA_DIR/ADDRESS.pem and .key, for
# the IP address ADDRESS, from the test's CA. It names the address as a DNS
# name too: Wine's crypt32 matches a host only against those, where Windows
# and OpenSSL match an address against the IP entries.
make_server_certificate() {
  local name="$1/$2"
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$name.key" -subj "/CN=$2" \
    -addext "subjectAltName=IP:$2,DNS:$2" -out "$name.csr" >/dev/null 2>&1 &&
    openssl x509 -req -in "$name.csr" -CA "$1/ca.pem" -CAkey "$1/ca.key" -CAcreateserial -days 2 \
      -copy_extensions copy -out "$name.pem" >/dev/null 2>&1 ||
    { echo "openssl could not make a certificate for $2" >&2; return 1; }
  chmod 0644 "$name.key"
}
# trust_test_ca CA_DIR: the system's certificate folder, with the test's CA
# added as update-ca-certificates adds one (to the bundle, and as a link named
# by its subject's hash), mounted over /etc/ssl/certs. Only in the test's
# private mount namespace (private_mount_namespace.sh): nothing else on the
# machine trusts it.
trust_test_ca() {
  local certs=/etc/ssl/certs
  cp -a "$certs" "$1/certs" || { echo "cannot copy the system's certificates" >&2; return 1; }
  cat "$1/ca.pem" >>"$1/certs/ca-certificates.crt"
  ln -s "$1/ca.pem" "$1/certs/$(openssl x509 -hash -noout -in "$1/ca.pem").0"
  mount --bind "$1/certs" "$certs" || { echo "cannot mount the test's certificates" >&2; return 1; }
}
