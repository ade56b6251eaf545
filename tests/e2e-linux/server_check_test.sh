#!/usr/bin/env bash
# Without a display: recordings go to a plain http or https server only,
# whatever the link's protocol and host hold, and an administrator's policy
# file pins the servers a link may name (the test's own file stands in for
# /etc/vask/policy.conf).
source "$(dirname "$0")/lib.sh" "$@"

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

# An https:// entry and an https link: sent, over TLS. A TLS front of the
# test's own stands before the upload server; the program trusts its
# certificate only inside a private mount namespace, where a hashed
# certificate folder holding it alone stands in for the system's.
certs=/etc/ssl/certs
if unshare --mount true 2>/dev/null && [ -d "$certs" ]; then
  mkdir -p "$work/tls/trusted"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/tls/key.pem" -out "$work/tls/cert.pem" -days 2 \
    -subj "/CN=$link_server" -addext "subjectAltName=IP:$link_server" >/dev/null 2>&1
  cp "$work/tls/cert.pem" "$work/tls/trusted/$(openssl x509 -hash -noout -in "$work/tls/cert.pem").0"
  php "$source_dir/tests/server/tls_relay.php" "$link_server" "$work/tls/cert.pem" "$work/tls/key.pem" \
    "$link_server" >"$work/tls/relay.log" 2>&1 &
  relay_pid=$!
  if wait_for_port "$link_server" 443 "$relay_pid"; then
    cp "$work/rec01.mp3" "$prog/cache/Dictation/"
    printf 'AllowedServers=https://%s\n' "$link_server" >"$work/policy.conf"
    note_connections
    (cd "$work" && unshare --mount sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh \
       "$work/tls/trusted" "$certs" env -u DISPLAY -u WAYLAND_DISPLAY LD_PRELOAD="$redirect" \
       VASK_TEST_POLICY_FILE="$work/policy.conf" timeout 30 "$prog/vask" \
       "vask://$link_server/open?userid=reader7&protocol=https:&rec=1&uid=2" 2>"$work/stderr" >/dev/null)
    expect_eq "https only, https link: balloon" "$(cat "$work/stderr")" \
      "vask: balloon: Envio de archivo: El dictado ha sido guardado..."
    received "https only, https link"
  else
    fail "the TLS front did not start: $(cat "$work/tls/relay.log")"
  fi
  kill "$relay_pid" 2>/dev/null
else
  echo "skipped: an https link (no private mount namespace)"
fi

# Redirects of the upload go only where the link may go. The link names an
# allowed server that redirects every request.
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
