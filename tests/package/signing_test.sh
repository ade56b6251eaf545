#!/usr/bin/env bash
# scripts/package --sign with a throwaway certificate made here: vask.exe,
# the MSI and SHA256SUMS carry valid signatures of it, the password shows
# nowhere in the output, and a wrong password fails without leaving an MSI.
# Signing changes the packages by their signatures only: vask.exe less its
# signature is the unsigned MSI's, and the signed MSI's tables and streams
# are the unsigned one's but for the signatures and what describes the
# signed vask.exe (its size and hash).
# Usage: signing_test.sh SOURCE_DIR VERSION UNSIGNED_DIST_DIR
set -uo pipefail
source_dir=$1 version=$2 unsigned_dist=$3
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
openssl cms -verify -binary -inform DER -in "$work/dist/SHA256SUMS.p7s" -content "$work/dist/SHA256SUMS" \
  -CAfile "$work/cert.pem" -purpose any -out /dev/null >"$work/verify-sums.log" 2>&1 \
  && pass "SHA256SUMS's signature verifies" || { cat "$work/verify-sums.log"; fail "SHA256SUMS's signature does not verify"; }
(cd "$work/dist" && sha256sum --quiet -c SHA256SUMS) >"$work/sums.log" 2>&1 && pass "the signed packages' SHA256SUMS holds" \
  || { cat "$work/sums.log"; fail "the signed packages' SHA256SUMS does not hold"; }

unsigned=$unsigned_dist/vask-$version-x64.msi
if [ -f "$unsigned" ]; then
  mkdir -p "$work/unsigned"
  (cd "$work/unsigned" && msiextract "$unsigned" >/dev/null)
  osslsigncode remove-signature -in "$exe" -out "$work/less-signature.exe" >/dev/null 2>&1
  cmp -s "$work/less-signature.exe" "$(find "$work/unsigned" -name vask.exe | head -1)" \
    && pass "vask.exe less its signature is the unsigned build's" || fail "vask.exe differs from the unsigned build's by more than its signature"
  # table MSI NAME: the table, with vask.exe's size in File left out.
  table() { msiinfo export "$1" "$2" | tr -d '\r' | awk -F'\t' -v OFS='\t' -v name="$2" '
    name == "File" && NR == 1 { for (i = 1; i <= NF; i++) if ($i == "FileSize") n = i }
    name == "File" && NR > 3 && $1 == "vask.exe" { $n = "" } { print }'; }
  tables=$(msiinfo tables "$unsigned" | grep -vx MsiFileHash | sort)
  expect_eq "the same tables" "$(msiinfo tables "$msi" | grep -vx MsiFileHash | sort | tr '\n' ' ')" "$(tr '\n' ' ' <<<"$tables")"
  differing=
  for name in $tables; do
    table "$msi" "$name" >"$work/signed.table"
    table "$unsigned" "$name" >"$work/unsigned.table"
    cmp -s "$work/signed.table" "$work/unsigned.table" || differing+=" $name"
  done
  expect_eq "the tables hold the same rows (the package code and the dates too)" "$differing" ""
  # streams MSI: the names of its streams (the summary's and the signature's start with \005).
  streams() { msiinfo streams "$1" | tr -d '\005\r' | sort | tr '\n' ' '; }
  expect_eq "the streams are the unsigned MSI's and the signature" \
    "$(streams "$msi")" "$(streams "$unsigned" | tr ' ' '\n' | sed '/^$/d; $aDigitalSignature' | sort | tr '\n' ' ')"
else
  echo "the comparison with the unsigned MSI skipped: no $unsigned (scripts/package builds it)"
fi

VASK_SIGNING_PASSWORD=wrong "$source_dir/scripts/package" --sign "$work/cert.pfx" --out "$work/wrong" \
  >"$work/wrong.log" 2>&1
[ $? -ne 0 ] && pass "a wrong password fails" || fail "a wrong password did not fail"
[ -e "$work/wrong/vask-$version-x64.msi" ] && fail "an MSI was left with a wrong password" || pass "no MSI"

finish
