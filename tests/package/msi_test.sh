#!/usr/bin/env bash
# The MSI under Wine, in a fresh prefix: its tables give cache\Dictation the
# rights a standard user's viewer and vask need (Wine does not enforce rights,
# so the tables are what can be shown); a silent install registers the scheme
# with the installed path; Wine's start follows a vask:// link to the
# installed vask.exe, which opens the viewer stand-in and sends the pending
# recording byte for byte; an upgrade with ALLOWEDSERVERS leaves one product
# and the policy value; removal leaves no key and no program file, but the
# pending recording.
# Usage: msi_test.sh BUILD_DIR SOURCE_DIR MSI VERSION WINDOWS_BUILD_DIR
set -uo pipefail
build_dir=$(cd "$1" && pwd) source_dir=$2 msi=$(realpath "$3") version=$4 windows_build=$5
[ -f "$msi" ] || { echo "skipped: no $msi (scripts/package builds it)"; exit 77; }
viewer=$windows_build/tests/e2e-win/vaskviewer.exe
[ -f "$viewer" ] || { echo "skipped: no viewer stand-in $viewer (build $windows_build first)"; exit 77; }
source "$source_dir/tests/support/e2e_checks.sh" vask-msi

tables() { msiinfo export "$1" "$2" | tail -n +4 | tr -d '\r'; }
tab=$'\t'

# The tables that wixl cannot write and make-msi adds.
expect_eq "rights of cache\\Dictation: Modify for Users, full control for SYSTEM and Administrators" \
  "$(tables "$msi" MsiLockPermissionsEx)" \
  "DictationRights${tab}DictationDir${tab}CreateFolder${tab}D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)${tab}"
expect_eq "folders created" "$(tables "$msi" CreateFolder | sort)" \
  "DictationDir${tab}DictationFolder
ViewerDir${tab}ViewerFolder"
expect_eq "the policy only with ALLOWEDSERVERS" \
  "$(tables "$msi" Component | awk -F'\t' '$1 == "AllowedServersPolicy" { print $5 }')" 'ALLOWEDSERVERS OR REMOVE~="ALL"'
expect_eq "product version" "$(tables "$msi" Property | awk -F'\t' '$1 == "ProductVersion" { print $2 }')" "$version"
expect_eq "vask.exe's file version" "$(tables "$msi" File | awk -F'\t' '$1 == "vask.exe" { print $5 }')" \
  "$version.0"

# A fresh prefix of its own.
source "$source_dir/tests/support/wine.sh"
bash "$source_dir/tests/support/wine_prefix.sh" up "$build_dir" msi-wineprefix || exit 1
trap 'cleanup; bash "$source_dir/tests/support/wine_prefix.sh" down "$build_dir" msi-wineprefix' EXIT
use_wine_prefix "$build_dir/msi-wineprefix" || exit 1
msiexec() { (cd "$work" && timeout 180 "$wine" msiexec "$@" >/dev/null 2>&1); }
reg_value() { "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p"; }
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
expect_eq "no policy without ALLOWEDSERVERS" "$(reg_value 'HKLM\SOFTWARE\Policies\vask' AllowedServers)" ""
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
address=$(free_loopback 85)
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

# An upgrade, with the policy, while a recording waits.
major=${version%%.*} rest=${version#*.}
newer=$major.${rest%%.*}.$((${version##*.} + 1))
"$source_dir/packaging/windows/make-msi" "$windows_build/vask.exe" "$newer" "$work/newer.msi" || exit 1
cp "$work/rec01.mp3" "$installed/cache/Dictation/pending.mp3"
msiexec /i "$(windows_path "$work/newer.msi")" /qn "ALLOWEDSERVERS=pacs.hospital.example;pacs2.hospital.example"
expect_eq "silent upgrade" "$?" 0
expect_eq "one product, the newer" "$(installed_products)" "$newer"
expect_eq "policy value" "$(reg_value 'HKLM\SOFTWARE\Policies\vask' AllowedServers)" \
  "pacs.hospital.example;pacs2.hospital.example"
expect_eq "open command after the upgrade" "$(reg_default 'HKLM\SOFTWARE\Classes\vask\shell\open\command')" \
  '"C:\Program Files\vask\vask.exe" %1 %2'
cmp -s "$work/rec01.mp3" "$installed/cache/Dictation/pending.mp3" && pass "the upgrade keeps the pending recording" \
  || fail "the upgrade took the pending recording"
# Going back to the older version is refused.
msiexec /i "$(windows_path "$msi")" /qn
[ $? -ne 0 ] && pass "a downgrade is refused" || fail "a downgrade was accepted"
expect_eq "still the newer product" "$(installed_products)" "$newer"

# Removal.
msiexec /x "$(windows_path "$work/newer.msi")" /qn
expect_eq "silent removal" "$?" 0
expect_eq "no product" "$(installed_products)" ""
has_key 'HKLM\SOFTWARE\Classes\vask' && fail "the scheme key is still there" || pass "no scheme key"
has_key 'HKCR\vask' && fail "HKCR\\vask is still there" || pass "no HKCR\\vask"
has_key 'HKLM\SOFTWARE\Policies\vask' && fail "the policy key is still there" || pass "no policy key"
# What stays is what the installer did not put there: the viewer's files and
# the pending recording.
expect_eq "no program file" "$(cd "$installed" && find . -type f ! -path './bin/*' | sort)" \
  "./cache/Dictation/pending.mp3"
cmp -s "$work/rec01.mp3" "$installed/cache/Dictation/pending.mp3" && pass "the pending recording stays" \
  || fail "the removal took the pending recording"

finish
