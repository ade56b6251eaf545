#!/usr/bin/env bash
# The Group Policy template beside the MSI: both files are well-formed XML,
# the policy sets the value that vask reads and the installer writes, and
# every text and presentation the template names is in its en-US language file.
# Usage: admx_test.sh DIST_DIR
set -uo pipefail
dist=$1
[ -f "$dist/vask.admx" ] || { echo "skipped: no $dist/vask.admx (scripts/package puts it there)"; exit 77; }
source "$(dirname "$0")/../support/e2e_checks.sh" vask-admx
admx=$dist/vask.admx adml=$dist/en-US/vask.adml

xmllint --noout "$admx" "$adml" && pass "well-formed" || fail "not well-formed XML"
# Elements of the PolicyDefinitions namespace, whatever their prefix.
xpath() { xmllint --xpath "$2" "$1" 2>/dev/null; }
el() { printf "*[local-name()='%s']" "$1"; }
policy="/$(el policyDefinitions)/$(el policies)/$(el policy)"
expect_eq "one machine policy" "$(xpath "$admx" "count($policy[@class='Machine'])")" 1
expect_eq "its key" "$(xpath "$admx" "string($policy/@key)")" 'SOFTWARE\Policies\vask'
expect_eq "its value" "$(xpath "$admx" "string($policy/$(el elements)/$(el text)/@valueName)")" AllowedServers

# $(string.ID) and $(presentation.ID) references, each defined in the ADML.
for reference in $(grep -o '\$([a-z]*\.[A-Za-z0-9_]*)' "$admx" | sort -u); do
  kind=${reference#\$(} kind=${kind%%.*} id=${reference#*.} id=${id%)}
  case $kind in
    string) table=stringTable entry=string ;;
    presentation) table=presentationTable entry=presentation ;;
    *) fail "unknown reference $reference"; continue ;;
  esac
  count=$(xpath "$adml" "count(//$(el "$table")/$(el "$entry")[@id='$id'])")
  expect_eq "$reference in the ADML" "$count" 1
done
# The presentation's text box belongs to the policy's text element.
expect_eq "text box of the list" \
  "$(xpath "$adml" "string(//$(el presentation)[@id='AllowedServers']/$(el textBox)/@refId)")" \
  "$(xpath "$admx" "string($policy/$(el elements)/$(el text)/@id)")"

finish
