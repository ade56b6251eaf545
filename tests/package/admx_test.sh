#!/usr/bin/env bash
# The Group Policy template beside the MSI: both files are well-formed XML,
# each policy sets the value that vask reads (the servers' list, which the
# installer writes too, and the logon run's switch), and every text and
# presentation the template names is in its en-US language file.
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
policies="/$(el policyDefinitions)/$(el policies)/$(el policy)"
expect_eq "two policies, both the machine's" "$(xpath "$admx" "count($policies[@class='Machine'])")" 2
expect_eq "their key" "$(xpath "$admx" "count($policies[@key='SOFTWARE\Policies\vask'])")" 2
policy="$policies[@name='AllowedServers']"
expect_eq "the servers' value" "$(xpath "$admx" "string($policy/$(el elements)/$(el text)/@valueName)")" AllowedServers
logon="$policies[@name='SendPendingAtLogon']"
expect_eq "the logon run's value" "$(xpath "$admx" "string($logon/@valueName)")" SendPendingAtLogon
# vask turns the logon run off at 0 only.
expect_eq "enabled writes 1" "$(xpath "$admx" "string($logon/$(el enabledValue)/$(el decimal)/@value)")" 1
expect_eq "disabled writes 0" "$(xpath "$admx" "string($logon/$(el disabledValue)/$(el decimal)/@value)")" 0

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
