#!/usr/bin/env bash
# Without a display: recordings go to a plain http or https server only,
# whatever the link's protocol and host hold; a policy file that can't be
# applied refuses every link, but never holds up the registration.
source "$(dirname "$0")/server_check_lib.sh" "$@"

# The protocol injected with the other server's address, a port and a path:
# no viewer, no request anywhere, with or without a policy that lists the
# link's host.
cp "$work/rec01.mp3" "$prog/cache/Dictation/"
for protocol in "http://$other_server:80/x?a=" "http://$other_server/"; do
  for policy in - "AllowedServers=$link_server"; do
    run_with_policy "$policy" "vask://$link_server/open?userid=reader7&protocol=$protocol&rec=1&uid=2"
    expect_eq "injected protocol $protocol: exit status" "$status" 0
    expect_eq "injected protocol $protocol: no viewer" "$(cat "$prog/viewer.out" 2>/dev/null)" ""
    expect_eq "injected protocol $protocol: the message" "$(cat "$work/stderr")" \
      "vask: message: No se abre el enlace: el protocolo \"$protocol\" del enlace no es http: ni https:. Los dictados quedan en el equipo."
    nothing_received "injected protocol $protocol"
  done
done

# Hosts that carry more than a host.
for host in "$link_server#x" "$link_server?protocol=http:"; do
  run_with_policy - "vask://$host/open?userid=reader7&protocol=http:&rec=1&uid=2"
  nothing_received "host $host"
done
# A blank in the host, where the link holds a quoted stretch.
run_with_policy - "vask://$link_server\" --x \"/open?userid=reader7&protocol=http:&rec=1&uid=2"
expect_match "blank in the host: the message" "$(cat "$work/stderr")" 'el servidor ".* --x " del enlace no es'
nothing_received "blank in the host"

# A policy that can't be read or understood refuses every link.
run_with_policy / "$link"
expect_eq "unreadable: no viewer" "$(cat "$prog/viewer.out" 2>/dev/null)" ""
expect_eq "unreadable: the message" "$(cat "$work/stderr")" \
  "vask: message: La politica de servidores del administrador (/etc/vask/policy.conf) no se puede aplicar: no se puede leer (no es un archivo). No se abre ningun enlace."
nothing_received "unreadable"
run_with_policy "# AllowedServers=$link_server" "$link"
expect_match "no AllowedServers line: the message" "$(cat "$work/stderr")" 'no tiene ninguna linea AllowedServers='
nothing_received "no AllowedServers line"

# Registration is never held up by a policy.
export HOME="$work/home" XDG_DATA_HOME= XDG_CONFIG_HOME= XDG_CURRENT_DESKTOP= XDG_DATA_DIRS=/nonexistent
run_with_policy "AllowedServers=:" 
expect_eq "registration under a broken policy: nothing reported" "$(cat "$work/stderr")" ""
[ -f "$HOME/.local/share/applications/vask.desktop" ] && pass "registration under a broken policy" \
  || fail "not registered under a broken policy"

finish
