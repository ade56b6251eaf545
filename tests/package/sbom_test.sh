#!/usr/bin/env bash
# The bills of materials of dist/: each passes the CycloneDX 1.5 JSON schema
# (a broken one does not), names the artefact it describes by its checksum,
# what went into it at this machine's versions (the libraries built into
# vask.exe, the packages the .deb depends on) and the toolchain; SHA256SUMS
# covers every file. make-sbom run again on the same inputs gives the same
# file, and with a stand-in dpkg-query that reports another version of zlib
# it gives another, naming that version.
# Usage: sbom_test.sh DIST_DIR VERSION WINDOWS_BUILD_DIR SOURCE_DIR
set -uo pipefail
dist=$1 version=$2 windows_build=$3 source_dir=$4
msi=$dist/vask-$version-x64.msi deb=$dist/vask_${version}_amd64.deb
for f in "$msi.cdx.json" "$deb.cdx.json" "$dist/vask.admx.cdx.json" "$windows_build/vask.exe.map"; do
  [ -f "$f" ] || { echo "skipped: no $f (scripts/package makes it)"; exit 77; }
done
source "$(dirname "$0")/../support/e2e_checks.sh" vask-sbom
here=$(cd "$(dirname "$0")" && pwd)
# Debian's Python, with Debian's jsonschema (scripts/install-deps).
validate() { /usr/bin/python3 "$here/validate_sbom.py" "$@"; }
# field BOM EXPRESSION: a value of the bill of materials, by a Python expression on b.
field() { /usr/bin/python3 -c "import json, sys; b = json.load(open(sys.argv[1])); print($2)" "$1"; }
# component BOM NAME FIELD: that field of the component NAME ("" when there is none).
component() { field "$1" "next((c.get('$3', '') for c in b['components'] if c['name'] == '$2'), '')"; }
installed() { dpkg-query -W -f='${Version}' "$1"; }

validate "$msi.cdx.json" "$deb.cdx.json" "$dist/vask.admx.cdx.json" >"$work/validate.log" 2>&1 \
  && pass "the three pass the CycloneDX 1.5 schema" || { cat "$work/validate.log"; fail "a bill of materials fails the schema"; }
sed 's/"type": "library"/"type": "libraries"/' "$deb.cdx.json" >"$work/broken.json"
validate "$work/broken.json" >/dev/null 2>&1 && fail "a component of an unknown type passes the schema" \
  || pass "a component of an unknown type fails the schema"

for bom in "$msi.cdx.json" "$deb.cdx.json" "$dist/vask.admx.cdx.json"; do
  name=$(basename "$bom" .cdx.json)
  [ "$name" = vask.admx ] || expect_eq "$name: the artefact's checksum" \
    "$(field "$bom" "b['metadata']['component']['hashes'][0]['content']")" "$(sha256sum <"$dist/$name" | cut -d' ' -f1)"
  expect_eq "$name: vask's version" "$(field "$bom" "b['metadata']['component']['version']")" "$version"
  expect_match "$name: the commit" \
    "$(field "$bom" "[p['value'] for p in b['metadata']['component']['properties'] if p['name'] == 'vask:commit'][0]")" \
    '^[0-9a-f]{40}$'
  expect_match "$name: its serial number" "$(field "$bom" "b['serialNumber']")" '^urn:uuid:[0-9a-f-]{36}$'
done

# The libraries built into vask.exe, each at the version of the Debian package that supplied it.
for row in "mingw-w64-crt mingw-w64-x86-64-dev" "winpthreads mingw-w64-x86-64-dev" \
           "libstdc++ g++-mingw-w64-x86-64-posix" "libgcc gcc-mingw-w64-x86-64-posix" "zlib libz-mingw-w64-dev"; do
  set -- $row
  expect_eq "MSI: $1 at the version of $2" "$(component "$msi.cdx.json" "$1" version)" "$(installed "$2")"
  expect_match "MSI: $1 has a licence" "$(component "$msi.cdx.json" "$1" licenses)" "expression"
  expect_match "MSI: $1's package URL" "$(component "$msi.cdx.json" "$1" purl)" "^pkg:deb/debian/"
done
expect_eq "MSI: the vask.exe inside" "$(component "$msi.cdx.json" vask.exe hashes | grep -o '[0-9a-f]\{64\}')" \
  "$(mkdir -p "$work/msi" && cd "$work/msi" && msiextract "$msi" >/dev/null && sha256sum <"$(find . -name vask.exe)" | cut -d' ' -f1)"
# The packages the .deb depends on, each at the version installed here.
for row in "Qt 6 Core:libqt6core6" "Qt 6 GUI:libqt6gui6" "Qt 6 Widgets:libqt6widgets6" "Qt 6 D-Bus:libqt6dbus6" \
           "libcurl:libcurl4" "zlib:zlib1g" "glibc:libc6"; do
  expect_eq ".deb: ${row%%:*} at the version of ${row#*:}" "$(component "$deb.cdx.json" "${row%%:*}" version)" \
    "$(installed "${row#*:}")"
done
tool() { field "$1" "next((t['version'] for t in b['metadata']['tools']['components'] if t['name'] == '$2'), '')"; }
for name in g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wixl msitools; do
  expect_eq "MSI: the toolchain has $name" "$(tool "$msi.cdx.json" "$name")" "$(installed "$name")"
done
native_compiler=$(dpkg-query -S "$(realpath "$(command -v g++)")" | cut -d: -f1)
for name in "$native_compiler" qt6-base-dev-tools dpkg; do
  expect_eq ".deb: the toolchain has $name" "$(tool "$deb.cdx.json" "$name")" "$(installed "$name")"
done

(cd "$dist" && sha256sum --quiet -c SHA256SUMS) >"$work/sums.log" 2>&1 && pass "SHA256SUMS holds" \
  || { cat "$work/sums.log"; fail "SHA256SUMS does not hold"; }
expect_eq "SHA256SUMS lists every file of the packages" \
  "$(awk '{ print $2 }' "$dist/SHA256SUMS" | tr '\n' ' ')" \
  "en-US/vask.adml vask-$version-x64.msi vask-$version-x64.msi.cdx.json vask.admx vask.admx.cdx.json vask_${version}_amd64.deb vask_${version}_amd64.deb.cdx.json "

# make-sbom again, on the inputs that dist/ was made of: with dpkg-query as
# it is, and with a stand-in that reports zlib at another version.
commit=$(field "$deb.cdx.json" "[p['value'] for p in b['metadata']['component']['properties'] if p['name'] == 'vask:commit'][0]")
epoch=$(field "$deb.cdx.json" "[p['value'] for p in b['metadata']['properties'] if p['name'] == 'vask:rebuild:source-date-epoch'][0]")
again() {  # again OUT_DIR: both bills of materials into OUT_DIR
  mkdir -p "$1"
  "$source_dir/packaging/sbom/make-sbom" msi "$1/msi.json" "$msi" --exe "$(find "$work/msi" -name vask.exe)" \
    --map "$windows_build/vask.exe.map" --version "$version" --commit "$commit" --epoch "$epoch" &&
  "$source_dir/packaging/sbom/make-sbom" deb "$1/deb.json" "$deb" --version "$version" --commit "$commit" --epoch "$epoch"
}
again "$work/again" && cmp -s "$work/again/msi.json" "$msi.cdx.json" && cmp -s "$work/again/deb.json" "$deb.cdx.json" \
  && pass "the same inputs give the same bills of materials" || fail "make-sbom again gives other bills of materials"

mkdir -p "$work/stand-in"
real_query=$(command -v dpkg-query)
cat >"$work/stand-in/dpkg-query" <<STANDIN
#!/bin/bash
# dpkg-query, but zlib's packages are at a stand-in version.
out=\$("$real_query" "\$@") || exit
case " \$* " in
  *" zlib1g "* | *" libz-mingw-w64-dev "*) [ "\$1" = -W ] && out=\$(sed 's/^[^\t]*/9.9.9-stand.in/' <<<"\$out") ;;
esac
printf '%s\n' "\$out"
STANDIN
chmod +x "$work/stand-in/dpkg-query"
PATH=$work/stand-in:$PATH again "$work/changed" || fail "make-sbom with the stand-in failed"
# not_zlib: the lines that name neither zlib's packages nor their versions.
not_zlib() { grep -vF -e zlib1g@ -e libz-mingw-w64-dev@ -e "\"$(installed zlib1g)\"" \
               -e "\"$(installed libz-mingw-w64-dev)\"" -e 9.9.9-stand.in; }
for kind in msi deb; do
  case $kind in msi) original=$msi.cdx.json ;; deb) original=$deb.cdx.json ;; esac
  cmp -s "$work/changed/$kind.json" "$original" && fail "$kind: another zlib gives the same bill of materials" \
    || pass "$kind: another zlib gives another bill of materials"
  expect_eq "$kind: it names the stand-in's version" "$(component "$work/changed/$kind.json" zlib version)" 9.9.9-stand.in
  expect_match "$kind: in zlib's package URL" "$(component "$work/changed/$kind.json" zlib purl)" "@9[.]9[.]9-stand[.]in[?]"
  expect_eq "$kind: and nothing else changed" \
    "$(diff "$original" "$work/changed/$kind.json" | grep '^[<>]' | not_zlib | wc -l)" 0
done
validate "$work/changed/msi.json" "$work/changed/deb.json" >/dev/null && pass "and they pass the schema" \
  || fail "the stand-in's bills of materials fail the schema"

finish
