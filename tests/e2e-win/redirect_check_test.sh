#!/usr/bin/env bash
# vask.exe under Wine: redirects of the upload, which WinINet hands back and
# vask follows only where the administrator's policy allows.
source "$(dirname "$0")/server_check_lib.sh" "$@"

# The link names an allowed server that redirects.
first_hop=$(free_loopback)
start_redirect_server "$first_hop"
hop_link="vask://$first_hop/open?userid=reader7&protocol=http:&rec=1&uid=2"
set_policy REG_SZ "$first_hop; https://pacs.example; $link_server"
where='HKEY_LOCAL_MACHINE\SOFTWARE\Policies\vask\AllowedServers'
fresh_store 0
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
for code in 307 308; do
  redirect_to "$first_hop" "$code" "http://$other_server/vask/upload.php"
  run_with_box "$code to a server not listed" "$hop_link"
  expect_eq "$code to a server not listed: the message" "$(box_text)" \
    "1 tiehttp error: Redirect to \"$other_server\" refused: it is not among the servers the administrator allows ($where)"
  nothing_received "$code to a server not listed"

  redirect_to "$first_hop" "$code" "http://$link_server/vask/upload.php"
  run_vask "$prog" "$hop_link"
  expect_each_stored_once "$code to a listed server" reader7 "$work/rec01.mp3"
  expect_cache_empty "$code to a listed server: cache emptied" "$prog"
  fresh_store 0
  cp "$work/rec01.mp3" "$prog/cache/Dictation/"
done
redirect_to "$first_hop" 302 "http://$link_server/vask/upload.php"
run_with_box "302 after a POST" "$hop_link"
expect_eq "302 after a POST: the message" "$(box_text)" \
  "1 tiehttp error: Redirect to \"$link_server\" refused: a 302 reply to a POST would send it again without its body"
nothing_received "302 after a POST"

finish
