# Shared steps of the server checks without a display (server_check_test.sh,
# server_policy_test.sh, redirect_check_test.sh): the link's server and
# another one, a program folder with a recording to send, and runs under a
# policy file of the test's own, which stands in for /etc/vask/policy.conf.
# Usage: source server_check_lib.sh BUILD_DIR SOURCE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

redirect="$build_dir/tests/e2e-linux/policy_redirect.so"
[ -f "$redirect" ] || { echo "no $redirect"; exit 1; }

link_server=$(free_loopback)
start_upload_server "$link_server"
other_server=$(free_loopback)
start_other_upload_server "$other_server"

prog="$work/prog"
make_program "$prog"
head -c 150000 /dev/urandom >"$work/rec01.mp3"
link="vask://$link_server/open?userid=reader7&protocol=http:&rec=1&uid=2"

# run_with_policy TEXT|-|/ [ARG...]: runs headless with TEXT as the policy
# file (- for none, / for a folder in its place).
run_with_policy() {
  local text=$1; shift
  rm -rf "$work/policy.conf" "$prog/viewer.out"
  case $text in
    -) ;;
    /) mkdir "$work/policy.conf" ;;
    *) printf '%s\n' "$text" >"$work/policy.conf" ;;
  esac
  note_connections
  LD_PRELOAD="$redirect" VASK_TEST_POLICY_FILE="$work/policy.conf" run_headless "$prog" "$@"
}
# nothing_received WHAT: no connection reached either server since the run
# began, and the recording stayed.
nothing_received() { expect_nothing_sent "$1" "$work/rec01.mp3" "$prog"; }
# received WHAT: the link's server stored the recording and the cache is empty.
received() {
  expect_sent "$1" reader7 "$work/rec01.mp3" "$prog"
  rm -f "$store/users/reader7/rec01.mp3"
}
