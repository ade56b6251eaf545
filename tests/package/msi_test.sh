#!/usr/bin/env bash
# The MSI under Wine, in a fresh prefix: its tables give cache\Dictation the
# rights a standard user's viewer and vask need (Wine does not enforce rights,
# so the tables are what can be shown); a silent install registers the scheme
# with the installed path; Wine's start follows a vask:// link to the
# installed vask.exe, which opens the viewer stand-in and sends the pending
# recording byte for byte; every user's logon starts the logon run (HKLM Run);
# an upgrade with ALLOWEDSERVERS leaves one product
# and the policy value. The policy value belongs to whoever set it: upgrades
# and repairs without ALLOWEDSERVERS keep it, and it stays in force; with
# ALLOWEDSERVERS the new value replaces it; removal leaves no scheme key and no
# program file, but the policy value and the pending recording; a value
# written before the install survives install and removal; and an upgrade from
# a release that deleted the value with itself keeps it too. A standard user's
# values never reach the policy (the properties are not secure), which only the
# tables show here: Wine runs every install as an administrator.
# Usage: msi_test.sh BUILD_DIR SOURCE_DIR MSI VERSION WINDOWS_BUILD_DIR
set -uo pipefail
build_dir=$(cd "$1" && pwd) source_dir=$2 msi=$(realpath "$3") version=$4 windows_build=$5
[ -f "$msi" ] || { echo "skipped: no $msi (scripts/package builds it)"; exit 77; }
viewer=$windows_build/tests/e2e-win/vaskviewer.exe
[ -f "$viewer" ] || { echo "skipped: no viewer stand-in $viewer (build $windows_build first)"; exit 77; }
watcher=$windows_build/tests/e2e-win/window_watcher.exe
[ -f "$watcher" ] || { echo "skipped: no window watcher $watcher (build $windows_build first)"; exit 77; }
source "$source_dir/tests/support/e2e_checks.sh" vask-msi

tables() { msiinfo export "$1" "$2" | tail -n +4 | tr -d '\r'; }
tab=$'\t'

# The tables that wixl cannot write and make-msi adds.
# Users may list the folder and add files to it (0x1200ab: list, add file,
# read attributes and extended attributes, traverse, read control,
# synchronize), nothing more; the creator of a file gets Modify on that file
# without execute (0x13019f, inherited by files only), and so does its owner
# through OWNER RIGHTS, which takes away the owner's implicit right to change
# the file's rights; nothing comes from Program Files (protected).
expect_eq "rights of cache\\Dictation: Users add and list, creators and owners modify their own but not its rights, full control for SYSTEM and Administrators" \
  "$(tables "$msi" MsiLockPermissionsEx)" \
  "DictationRights${tab}DictationDir${tab}CreateFolder${tab}D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200ab;;;BU)(A;OIIO;0x13019f;;;CO)(A;OIIO;0x13019f;;;OW)${tab}"
expect_eq "folders created" "$(tables "$msi" CreateFolder | sort)" \
  "DictationDir${tab}DictationFolder
ViewerDir${tab}ViewerFolder"
policy_component=$(tables "$msi" Component | awk -F'\t' '$1 == "AllowedServersPolicy"')
expect_eq "the policy only with ALLOWEDSERVERS" "$(cut -f5 <<<"$policy_component")" ALLOWEDSERVERS
expect_eq "the policy component is permanent (never removed)" "$(($(cut -f4 <<<"$policy_component") & 16))" 16
expect_eq "the value there is searched, raw, in the 64-bit registry" \
  "$(tables "$msi" AppSearch) $(tables "$msi" RegLocator)" \
  "ALLOWEDSERVERSFOUND${tab}AllowedServersSearch AllowedServersSearch${tab}2${tab}SOFTWARE\\Policies\\vask${tab}AllowedServers${tab}18"
expect_eq "the found value becomes ALLOWEDSERVERS" \
  "$(tables "$msi" CustomAction | awk -F'\t' '$1 == "KeepAllowedServers" { print $2, $3, $4 }')" \
  "51 ALLOWEDSERVERS [ALLOWEDSERVERSFOUND]"
# Silent installs run only the execute sequence; a full-UI install copies the
# value on the client side too, which only the table shows here.
for sequence in InstallUISequence InstallExecuteSequence; do
  expect_eq "$sequence: right after AppSearch, unless the command line gave a value or it is no REG_SZ" \
    "$(tables "$msi" "$sequence" | awk -F'\t' '$1 == "AppSearch" { search = $3 } $1 == "KeepAllowedServers" { keep = $3; condition = $2 }
       END { print keep - search, condition }')" \
    '1 NOT ALLOWEDSERVERS AND ALLOWEDSERVERSFOUND AND NOT (ALLOWEDSERVERSFOUND << "#")'
done
# A standard user may repair a per-machine product; only secure properties
# of that user's command line reach the elevated part that writes the policy.
secure=";$(tables "$msi" Property | awk -F'\t' '$1 == "SecureCustomProperties" { print $2 }');"
[[ $secure != *";ALLOWEDSERVERS;"* && $secure != *";ALLOWEDSERVERSFOUND;"* ]] \
  && pass "neither policy property is secure: a standard user's value never reaches the policy" \
  || fail "a policy property is secure: $secure"
expect_eq "product version" "$(tables "$msi" Property | awk -F'\t' '$1 == "ProductVersion" { print $2 }')" "$version"
expect_eq "vask.exe's file version" "$(tables "$msi" File | awk -F'\t' '$1 == "vask.exe" { print $5 }')" \
  "$version.0"

# A fresh prefix of its own, and later a second one: both copies of a
# prefix made once here. wine_prefix.sh gives a prefix a display of its own
# when none is set; the caller's, if any, is kept for the second prefix.
source "$source_dir/tests/support/wine.sh"
caller_display=${DISPLAY:-}
bash "$source_dir/tests/support/wine_prefix.sh" template "$build_dir" msi-template-wineprefix || exit 1
bash "$source_dir/tests/support/wine_prefix.sh" up "$build_dir" msi-wineprefix "$build_dir/msi-template-wineprefix" \
  || exit 1
trap 'cleanup; for p in msi-wineprefix msi-earlier-wineprefix; do
  bash "$source_dir/tests/support/wine_prefix.sh" down "$build_dir" "$p"; done' EXIT
use_wine_prefix "$build_dir/msi-wineprefix" || exit 1
msiexec() { (cd "$work" && timeout 180 "$wine" msiexec "$@" >/dev/null 2>&1); }
reg_value() { "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p"; }
policy_key='HKLM\SOFTWARE\Policies\vask'
# policy: the type and data of the policy value, as "REG_SZ a;b".
policy() {
  "$wine" reg query "$policy_key" /v AllowedServers 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *AllowedServers *\(REG_[A-Z_]*\) */\1 /p'
}
has_key() { "$wine" reg query "$1" >/dev/null 2>&1; }
# installed_products: "DisplayVersion" of each installed product named vask.
installed_products() {
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY_/ { if (name == "vask") print version; name = ""; version = "" }
         $1 == "DisplayName" { name = $3 } $1 == "DisplayVersion" { version = $3 }
         END { if (name == "vask") print version }'
}
installed="$WINEPREFIX/drive_c/Program Files/vask"

# A silent install.
msiexec /i "$(windows_path "$msi")" /qn
expect_eq "silent install" "$?" 0
[ -f "$installed/vask.exe" ] && pass "vask.exe in Program Files" || fail "no $installed/vask.exe"
[ -d "$installed/bin" ] && [ -d "$installed/cache/Dictation" ] && pass "bin and cache\\Dictation" \
  || fail "no bin or cache\\Dictation"
expect_eq "every value of the scheme, with its type and the installed path" \
  "$(reg_values 'HKLM\SOFTWARE\Classes\vask')" '\DefaultIcon|(Default)|REG_SZ|C:\Program Files\vask\vask.exe,0
\shell\open\command|(Default)|REG_SZ|"C:\Program Files\vask\vask.exe" %1 %2
|(Default)|REG_SZ|URL:vask viewer protocol
|URL Protocol|REG_SZ|'
event_source='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\vask'
expect_eq "the event source, with its types and the installed program's message table" \
  "$("$wine" reg query "$event_source" 2>/dev/null | tr -d '\r' | sed -n 's/^ \{4\}\([^ ].*\)/\1/p' | sed 's/  */ /g' | sort)" \
  'EventMessageFile REG_EXPAND_SZ C:\Program Files\vask\vask.exe
TypesSupported REG_DWORD 0x7'
expect_eq "no policy without ALLOWEDSERVERS" "$(reg_value 'HKLM\SOFTWARE\Policies\vask' AllowedServers)" ""
run_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'
expect_eq "every user's logon starts the logon run" "$(reg_value "$run_key" vask)" \
  '"C:\Program Files\vask\vask.exe" --send-pending'
expect_eq "one product" "$(installed_products)" "$version"
# The installed program, run once without a link, writes exactly these values
# back over stale ones.
scheme_keys() { "$wine" reg query 'HKCR\vask' /s 2>/dev/null | tr -d '\r'; }
installed_scheme=$(scheme_keys)
"$wine" reg add 'HKCR\vask' /ve /d stale /f >/dev/null 2>&1
"$wine" reg add 'HKCR\vask\shell\open\command' /ve /d stale /f >/dev/null 2>&1
"$wine" reg add 'HKCR\vask\DefaultIcon' /ve /d stale /f >/dev/null 2>&1
(cd "$work" && timeout 60 "$wine" "$installed/vask.exe" >/dev/null 2>&1)
expect_eq "the program's own registration agrees" "$(scheme_keys)" "$installed_scheme"

# The shell's road from a link to the installed program and on to the server.
address=$(free_loopback)
start_upload_server "$address"
cp "$viewer" "$installed/bin/vaskviewer.exe"
head -c 150000 /dev/urandom >"$work/rec01.mp3"
cp "$work/rec01.mp3" "$installed/cache/Dictation/"
(cd "$work" && timeout 60 "$wine" start /wait "vask://$address/open?userid=reader7&protocol=http:&rec=778&uid=4.7.19" \
  >/dev/null 2>&1)
wait_for_sent reader7 "$work/rec01.mp3" "$installed"
expect_eq "viewer started with the study's address" \
  "$(tail -n 1 "$installed/bin/received.txt" 2>/dev/null | cut -f2- | sed 's/^"[^"]*" //')" \
  "\"http://$address/vask/filelistprovider.php?rec=778&uid=4.7.19\""
expect_stored "server stored the recording byte for byte" reader7 "$work/rec01.mp3"
expect_cache_empty "cache emptied" "$installed"

# Newer builds of the same program: later_version N is the version N patch
# releases on; later_msi N builds it as $work/later-N.msi.
later_version() { local major=${version%%.*} rest=${version#*.}; echo "$major.${rest%%.*}.$((${version##*.} + $1))"; }
later_msi() {
  "$source_dir/packaging/windows/make-msi" "$windows_build/vask.exe" "$(later_version "$1")" "$work/later-$1.msi" \
    || return 1
  windows_path "$work/later-$1.msi"
}

# An upgrade, with the policy, while a recording waits.
newer=$(later_version 1) newer_msi=$(later_msi 1) || exit 1
cp "$work/rec01.mp3" "$installed/cache/Dictation/pending.mp3"
msiexec /i "$newer_msi" /qn "ALLOWEDSERVERS=pacs.hospital.example;pacs2.hospital.example"
expect_eq "silent upgrade" "$?" 0
expect_eq "one product, the newer" "$(installed_products)" "$newer"
expect_eq "policy value" "$(policy)" "REG_SZ pacs.hospital.example;pacs2.hospital.example"
expect_eq "open command after the upgrade" "$(reg_default 'HKLM\SOFTWARE\Classes\vask\shell\open\command')" \
  '"C:\Program Files\vask\vask.exe" %1 %2'
cmp -s "$work/rec01.mp3" "$installed/cache/Dictation/pending.mp3" && pass "the upgrade keeps the pending recording" \
  || fail "the upgrade took the pending recording"

# The next upgrade, without ALLOWEDSERVERS, keeps the value, and it is still
# in force: the link to the upload server, which the list lacks, starts no
# viewer and sends nothing; a box names the server.
latest=$(later_version 2) latest_msi=$(later_msi 2) || exit 1
msiexec /i "$latest_msi" /qn
expect_eq "silent upgrade without ALLOWEDSERVERS" "$?" 0
expect_eq "one product, the latest" "$(installed_products)" "$latest"
expect_eq "the upgrade keeps the policy value" "$(policy)" "REG_SZ pacs.hospital.example;pacs2.hospital.example"
viewer_runs_before=$(wc -l <"$installed/bin/received.txt")
note_connections
"$wine" "$watcher" box vask "$(windows_path "$work/box.txt")" 1 30000 press >/dev/null 2>&1 &
watcher_pid=$!
(cd "$work" && timeout 60 "$wine" start /wait "vask://$address/open?userid=reader7&protocol=http:&rec=779&uid=4.7.20" \
  >/dev/null 2>&1)
wait "$watcher_pid" && pass "after the upgrade, a link outside the policy shows a box" || fail "no box after the upgrade"
expect_match "the box names the refused server" "$(sed -n 's/^text=//p' "$work/box.txt" 2>/dev/null)" "\"$address\""
expect_eq "no viewer for a server outside the policy" "$(wc -l <"$installed/bin/received.txt")" "$viewer_runs_before"
expect_eq "nothing sent to a server outside the policy" "$(connections)" "$connections_before"
cmp -s "$work/rec01.mp3" "$installed/cache/Dictation/pending.mp3" && pass "the refused link keeps the pending recording" \
  || fail "the refused link took the pending recording"

# A repair keeps the value without ALLOWEDSERVERS and writes the given one
# with it; so does an upgrade. REINSTALL=ALL REINSTALLMODE=omus is the repair
# of msiexec /fomus, which Wine's msiexec lacks.
msiexec /i "$latest_msi" /qn REINSTALL=ALL REINSTALLMODE=omus
expect_eq "silent repair" "$?" 0
expect_eq "the repair keeps the policy value" "$(policy)" "REG_SZ pacs.hospital.example;pacs2.hospital.example"
msiexec /i "$latest_msi" /qn REINSTALL=ALL REINSTALLMODE=omus ALLOWEDSERVERS=pacs3.hospital.example
expect_eq "a repair with ALLOWEDSERVERS replaces the value" "$(policy)" "REG_SZ pacs3.hospital.example"
latest=$(later_version 3) latest_msi=$(later_msi 3) || exit 1
msiexec /i "$latest_msi" /qn "ALLOWEDSERVERS=pacs4.hospital.example; pacs5.hospital.example"
expect_eq "silent upgrade with a new ALLOWEDSERVERS" "$?" 0
expect_eq "the upgrade replaces the value" "$(policy)" "REG_SZ pacs4.hospital.example; pacs5.hospital.example"

# Going back to the older version is refused.
msiexec /i "$(windows_path "$msi")" /qn
[ $? -ne 0 ] && pass "a downgrade is refused" || fail "a downgrade was accepted"
expect_eq "still the latest product" "$(installed_products)" "$latest"

# Removal.
msiexec /x "$latest_msi" /qn
expect_eq "silent removal" "$?" 0
expect_eq "no product" "$(installed_products)" ""
has_key 'HKLM\SOFTWARE\Classes\vask' && fail "the scheme key is still there" || pass "no scheme key"
has_key 'HKCR\vask' && fail "HKCR\\vask is still there" || pass "no HKCR\\vask"
has_key "$event_source" && fail "the event source is still there" || pass "no event source"
expect_eq "no logon run after the removal" "$(reg_value "$run_key" vask)" ""
expect_eq "the policy value stays" "$(policy)" "REG_SZ pacs4.hospital.example; pacs5.hospital.example"
# What stays is what the installer did not put there: the viewer's files and
# the pending recording.
expect_eq "no program file" "$(cd "$installed" && find . -type f ! -path './bin/*' | sort)" \
  "./cache/Dictation/pending.mp3"
cmp -s "$work/rec01.mp3" "$installed/cache/Dictation/pending.mp3" && pass "the pending recording stays" \
  || fail "the removal took the pending recording"

# A value that was there before the install (Group Policy's, an
# administrator's) survives the install and the removal unchanged.
"$wine" reg add "$policy_key" /v AllowedServers /t REG_SZ /d "gp.hospital.example" /f >/dev/null 2>&1
expect_eq "the value before the install" "$(policy)" "REG_SZ gp.hospital.example"
msiexec /i "$latest_msi" /qn
expect_eq "install over a policy value" "$?" 0
expect_eq "the install keeps the value there" "$(policy)" "REG_SZ gp.hospital.example"
msiexec /x "$latest_msi" /qn
expect_eq "removal" "$?" 0
expect_eq "the removal keeps the value there" "$(policy)" "REG_SZ gp.hospital.example"

# An installed release whose policy component was neither permanent nor kept
# by the search (the rows of vask's earlier MSIs): its removal within the
# upgrade deletes the value, and the upgrade writes back what it found. In a
# fresh prefix, since a permanent component, once installed, is never removed
# there again.
cp "$msi" "$work/earlier.msi"
attributes=$(tables "$work/earlier.msi" Component | awk -F'\t' '$1 == "AllowedServersPolicy" { print $4 }')
msibuild "$work/earlier.msi" -q "UPDATE \`Component\` SET \`Attributes\` = $((attributes & ~16)), \`Condition\` = 'ALLOWEDSERVERS OR REMOVE~=\"ALL\"' WHERE \`Component\` = 'AllowedServersPolicy'" &&
  msibuild "$work/earlier.msi" -q "DELETE FROM \`InstallExecuteSequence\` WHERE \`Action\` = 'KeepAllowedServers'" &&
  msibuild "$work/earlier.msi" -q "DELETE FROM \`InstallUISequence\` WHERE \`Action\` = 'KeepAllowedServers'" || exit 1
bash "$source_dir/tests/support/wine_prefix.sh" down "$build_dir" msi-wineprefix
if [ -n "$caller_display" ]; then export DISPLAY=$caller_display; else unset DISPLAY; fi
bash "$source_dir/tests/support/wine_prefix.sh" up "$build_dir" msi-earlier-wineprefix \
  "$build_dir/msi-template-wineprefix" || exit 1
use_wine_prefix "$build_dir/msi-earlier-wineprefix" || exit 1
msiexec /i "$(windows_path "$work/earlier.msi")" /qn "ALLOWEDSERVERS=pacs.hospital.example"
expect_eq "the earlier release with ALLOWEDSERVERS" "$(installed_products) $(policy)" "$version REG_SZ pacs.hospital.example"
msiexec /i "$newer_msi" /qn
expect_eq "silent upgrade from the earlier release" "$?" 0
# Seen once under Wine: right after this upgrade the product list was still
# empty. The list is read again for up to 10 s before it counts as wrong.
for _ in $(seq 50); do [ -n "$(installed_products)" ] && break; sleep 0.2; done
expect_eq "the upgrade from the earlier release keeps the value" "$(installed_products) $(policy)" \
  "$newer REG_SZ pacs.hospital.example"

finish
