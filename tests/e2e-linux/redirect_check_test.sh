#!/usr/bin/env bash
# Without a display: redirects of the upload go only where the link may go,
# as an administrator's policy file says.
source "$(dirname "$0")/server_check_lib.sh" "$@"

# The link names an allowed server that redirects every request.
first_hop=$(free_loopback)
start_redirect_server "$first_hop"
second_hop=$(free_loopback)
start_redirect_server "$second_hop"
hop_link="vask://$first_hop/open?userid=reader7&protocol=http:&rec=1&uid=2"
allowed="AllowedServers=$first_hop; $second_hop; $link_server"
fresh_store 0
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
for code in 307 308; do
  redirect_to "$first_hop" "$code" "http://$other_server/vask/upload.php"
  run_with_policy "$allowed" "$hop_link"
  expect_eq "$code to a server not listed: the message" "$(cat "$work/stderr")" \
    "vask: message: 1 tiehttp error: Redirect to \"$other_server\" refused: it is not among the servers the administrator allows (/etc/vask/policy.conf)
vask: balloon: Envio de archivo: Ha fallado el envio del archivo rec01.mp3"
  nothing_received "$code to a server not listed"

  redirect_to "$first_hop" "$code" "http://$link_server/vask/upload.php"
  run_with_policy "$allowed" "$hop_link"
  expect_eq "$code to a listed server: balloon" "$(cat "$work/stderr")" "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
  expect_each_stored_once "$code to a listed server" reader7 "$work/rec01.mp3"
  fresh_store 0
  cp "$work/rec01.mp3" "$prog/cache/Dictation/"
done
# A chain: allowed, allowed, then a server not listed.
redirect_to "$first_hop" 307 "http://$second_hop/vask/upload.php"
redirect_to "$second_hop" 308 "http://$other_server/vask/upload.php"
run_with_policy "$allowed" "$hop_link"
expect_match "a chain to a server not listed: the message" "$(cat "$work/stderr")" "Redirect to \"$other_server\" refused"
nothing_received "a chain to a server not listed"
# 301, 302 and 303 would post again without the body: refused, even to a listed server.
for code in 301 302 303; do
  redirect_to "$first_hop" "$code" "http://$link_server/vask/upload.php"
  run_with_policy "$allowed" "$hop_link"
  expect_match "$code after a POST: the message" "$(cat "$work/stderr")" \
    "^vask: message: 1 tiehttp error: Redirect to \"$link_server\" refused: a $code reply to a POST would send it again without its body"
  nothing_received "$code after a POST"
done
# Without a policy a redirect may lead to any plain server, as a link could.
redirect_to "$first_hop" 307 "http://$other_server/vask/upload.php"
run_with_policy - "$hop_link"
expect_eq "no policy, redirected: balloon" "$(cat "$work/stderr")" "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
cmp -s "$work/rec01.mp3" "$work/other-store/users/reader7/rec01.mp3" && pass "no policy, redirected: stored there" \
  || fail "no policy, redirected: not stored on the redirect's target"
cp "$work/rec01.mp3" "$prog/cache/Dictation/"

finish
