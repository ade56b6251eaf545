#!/usr/bin/env bash
# vask.exe under Wine: recordings go to a plain http or https server only,
# whatever the link's protocol holds, and the administrator's policy in the
# registry (HKLM\SOFTWARE\Policies\vask, AllowedServers) pins the servers a
# link may name; the registration is never held up by it.
source "$(dirname "$0")/lib.sh" "$@"

link_server=$(free_loopback)
start_upload_server "$link_server"
other_server=$(free_loopback)
start_other_upload_server "$other_server"

policy_key='HKLM\SOFTWARE\Policies\vask'
set_policy() { "$wine" reg add "$policy_key" /v AllowedServers /t "$1" /d "$2" /f >/dev/null 2>&1; }
clear_policy() { "$wine" reg delete "$policy_key" /f >/dev/null 2>&1; }
trap 'clear_policy; cleanup' EXIT
clear_policy

prog="$work/prog"
make_program "$prog"
head -c 150000 /dev/urandom >"$work/rec01.mp3"
link="vask://$link_server/open?userid=reader7&protocol=http:&rec=1&uid=2"

# run_with_box WHAT [ARG...]: runs vask.exe while a watcher presses OK on the
# box titled vask, whose text is then in $work/box.txt.
run_with_box() {
  local what=$1; shift
  rm -f "$work/box.txt"
  note_connections
  viewer_runs_before=$(viewer_runs "$prog")
  watch_boxes vask "$work/box.txt" 1 30000 press
  run_vask "$prog" "$@"
  watcher_result && pass "$what: a box was shown" || fail "$what: no box"
  expect_eq "$what: exit status" "$status" 0
}
box_text() { sed -n 's/^text=//p' "$work/box.txt" 2>/dev/null; }
nothing_received() { expect_nothing_sent "$1" "$work/rec01.mp3" "$prog"; }

# The protocol injected with the other server's address, a port and a path:
# no viewer, nothing sent anywhere, and the box says why.
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
protocol="http://$other_server:80/x?a="
run_with_box "injected protocol" "vask://$link_server/open?userid=reader7&protocol=$protocol&rec=1&uid=2"
expect_eq "injected protocol: no viewer" "$(viewer_runs "$prog")" "$viewer_runs_before"
expect_eq "injected protocol: the message" "$(box_text)" \
  "No se abre el enlace: el protocolo \"$protocol\" del enlace no es http: ni https:. Los dictados quedan en el equipo."
nothing_received "injected protocol"

# A policy that lists another server: no viewer, nothing sent, the box names the host.
set_policy REG_SZ "pacs.example; $other_server"
run_with_box "not allowed" "$link"
expect_eq "not allowed: no viewer" "$(viewer_runs "$prog")" "$viewer_runs_before"
expect_eq "not allowed: the message" "$(box_text)" \
  "El servidor \"$link_server\" no esta entre los servidores permitidos por el administrador (HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\vask\\AllowedServers). No se abre el enlace."
nothing_received "not allowed"

# A policy value that can't be understood refuses every link.
set_policy REG_DWORD 1
run_with_box "not a text" "$link"
expect_eq "not a text: no viewer" "$(viewer_runs "$prog")" "$viewer_runs_before"
expect_match "not a text: the message" "$(box_text)" 'no se puede leer \(no es un valor REG_SZ\)\. No se abre ningun enlace\.$'
nothing_received "not a text"

# ... but never the registration.
"$wine" reg delete 'HKCR\vask' /f >/dev/null 2>&1
run_vask "$prog"
expect_eq "registration under a broken policy" "$(reg_default 'HKCR\vask')" "URL:vask viewer protocol"

# A policy that lists the link's server: sent as without one.
set_policy REG_SZ "pacs.example;${link_server}"
note_connections
run_vask "$prog" "$link"
expect_sent "allowed" reader7 "$work/rec01.mp3" "$prog"

# Redirects of the upload, which WinINet hands back and vask follows only
# where the policy allows. The link names an allowed server that redirects.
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
