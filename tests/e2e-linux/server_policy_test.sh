#!/usr/bin/env bash
# Without a display: an administrator's policy file pins the servers a link
# may name, over http, or over https only for an https:// entry.
source "$(dirname "$0")/server_check_lib.sh" "$@"

cp "$work/rec01.mp3" "$prog/cache/Dictation/"
# No policy file: a plain link sends as always, in any letter case of its protocol.
run_with_policy - "vask://$link_server/open?userid=reader7&protocol=HTTP:&rec=1&uid=2"
expect_eq "no policy: balloon" "$(cat "$work/stderr")" "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
received "no policy"

# A policy that lists the link's server: sent as without one.
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
run_with_policy "# the archive
AllowedServers = pacs.example ; ${link_server^^}" "$link"
expect_eq "allowed: balloon" "$(cat "$work/stderr")" "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
received "allowed"

# A policy that lists another server: no viewer, no request, the message names the host.
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
run_with_policy "AllowedServers=$other_server" "$link"
expect_eq "not allowed: exit status" "$status" 0
expect_eq "not allowed: no viewer" "$(cat "$prog/viewer.out" 2>/dev/null)" ""
expect_eq "not allowed: the message" "$(cat "$work/stderr")" \
  "vask: message: El servidor \"$link_server\" no esta entre los servidores permitidos por el administrador (/etc/vask/policy.conf). No se abre el enlace."
nothing_received "not allowed"

# The listed host, spelled with a trailing dot or behind user information
# that names it: no viewer, nothing sent.
for host in "$link_server." "$link_server@$other_server"; do
  run_with_policy "AllowedServers=$link_server" "vask://$host/open?userid=reader7&protocol=http:&rec=1&uid=2"
  expect_eq "host $host under the policy: no viewer" "$(cat "$prog/viewer.out" 2>/dev/null)" ""
  expect_match "host $host under the policy: the message" "$(cat "$work/stderr")" "^vask: message: (No se abre el enlace|El servidor)"
  nothing_received "host $host under the policy"
done

# An https:// entry: the host over https only, so an http link opens nothing.
run_with_policy "AllowedServers=HTTPS://$link_server" "$link"
expect_eq "https only: no viewer" "$(cat "$prog/viewer.out" 2>/dev/null)" ""
expect_eq "https only: the message" "$(cat "$work/stderr")" \
  "vask: message: El administrador solo permite el servidor \"$link_server\" por https: (/etc/vask/policy.conf), y el enlace pide el protocolo \"http:\". No se abre el enlace."
nothing_received "https only"

finish
