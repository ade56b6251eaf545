# Sourced by the end-to-end test libraries: a work folder removed at the end
# (with the upload server, if one was started), checks that count failures,
# and the reference upload script storing into $work/store.
# Usage: source e2e_checks.sh WORK_PREFIX
work=$(mktemp -d "/tmp/$1-XXXXXX")
server_pid=
failures=0

cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
finish() { [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }; echo "all checks passed"; }

expect_eq() {  # expect_eq WHAT ACTUAL EXPECTED
  if [ "$2" == "$3" ]; then pass "$1"; else fail "$1: got [$2], expected [$3]"; fi
}

expect_match() {  # expect_match WHAT TEXT REGEX
  if [[ $2 =~ $3 ]]; then pass "$1"; else fail "$1: [$2] does not match [$3]"; fi
}

source "$(dirname "${BASH_SOURCE[0]}")/upload_server.sh"

# start_upload_server ADDRESS: the reference upload script on ADDRESS:80,
# storing into $work/store.
start_upload_server() {
  store="$work/store"
  serve_uploads "$1" "$store" "$work/php.log" || exit 1
}
