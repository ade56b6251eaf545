#!/usr/bin/env bash
# scripts/package --sign with a throwaway certificate made here: vask.exe and
# the MSI carry valid signatures of it, the password shows nowhere in the
# output, and a wrong password fails without leaving an MSI.
# Usage: signing_test.sh SOURCE_DIR VERSION
set -uo pipefail
source_dir=$1 version=$2
source "$source_dir/tests/support/e2e_checks.sh" vask-signing

password="test-$RANDOM-$RANDOM"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=vask test signing" \
  -addext extendedKeyUsage=codeSigning -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null &&
  PASSWORD=$password openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" \
    -out "$work/cert.pfx" -passout env:PASSWORD || { fail "cannot make the certificate"; finish; }

VASK_SIGNING_PASSWORD=$password "$source_dir/scripts/package" --sign "$work/cert.pfx" --out "$work/dist" \
  >"$work/package.log" 2>&1
signed=$?
expect_eq "scripts/package --sign" "$signed" 0
[ "$signed" -eq 0 ] || { echo "--- its output:"; tail -n 30 "$work/package.log" | sed "s/$password/[password]/g"; }
grep -q -- "$password" "$work/package.log" && fail "the password is in the output" || pass "the password stays hidden"
msi=$work/dist/vask-$version-x64.msi
osslsigncode verify -CAfile "$work/cert.pem" -in "$msi" >"$work/verify-msi.log" 2>&1 \
  && pass "the MSI's signature verifies" || { cat "$work/verify-msi.log"; fail "the MSI's signature does not verify"; }
mkdir -p "$work/extracted"
(cd "$work/extracted" && msiextract "$msi" >/dev/null)
exe=$(find "$work/extracted" -name vask.exe | head -1)
[ -n "$exe" ] && osslsigncode verify -CAfile "$work/cert.pem" -in "$exe" >"$work/verify-exe.log" 2>&1 \
  && pass "vask.exe's signature verifies" || { cat "$work/verify-exe.log" 2>/dev/null; fail "vask.exe is not signed"; }
grep -q 'vask test signing' "$work/verify-msi.log" && pass "signed by the given certificate" \
  || fail "the signer is not the given certificate"

VASK_SIGNING_PASSWORD=wrong "$source_dir/scripts/package" --sign "$work/cert.pfx" --out "$work/wrong" \
  >"$work/wrong.log" 2>&1
[ $? -ne 0 ] && pass "a wrong password fails" || fail "a wrong password did not fail"
[ -e "$work/wrong/vask-$version-x64.msi" ] && fail "an MSI was left with a wrong password" || pass "no MSI"

finish
