#!/usr/bin/env bash
# vask.exe under Wine: recordings go to a plain http or https server only,
# whatever the link's protocol holds, and the administrator's policy in the
# registry (HKLM\SOFTWARE\Policies\vask, AllowedServers) pins the servers a
# link may name; the registration is never held up by it.
source "$(dirname "$0")/server_check_lib.sh" "$@"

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

finish
