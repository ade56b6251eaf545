# Sourced by the demos and the end-to-end tests: the reference upload script
# under PHP's built-in server. A link carries no port, so the server listens
# on port 80 of a loopback address (root, or CAP_NET_BIND_SERVICE for php).
upload_script="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/server/upload.php"

# free_loopback: a loopback address 127.0.0.x (x from 10) of this test's own,
# whose port 80 is free. Tests run side by side (and whole runs too), so an
# address is claimed before it is used: a claim is a file in $loopback_claims
# naming the shell that holds it, made under a lock, which lapses when that
# shell has ended (release_loopbacks ends it sooner). Whether a port is taken
# is read from the system's list of listening sockets: a trial connection
# would count as a request at another test's server.
loopback_claims=/tmp/vask-loopback-claims
free_loopback() {
  local x address owner listening
  if [ ! -e "$loopback_claims/.lock" ]; then  # for every account of the machine
    mkdir -p "$loopback_claims" && chmod 1777 "$loopback_claims" && : >>"$loopback_claims/.lock" &&
      chmod 0666 "$loopback_claims/.lock"
  fi 2>/dev/null
  exec 8>>"$loopback_claims/.lock" && flock 8 || { echo "cannot lock $loopback_claims" >&2; return 1; }
  listening=" $(ss -Hltn 'sport = :80' | awk '{ print $4 }' | tr '\n' ' ')"
  for x in $(seq 10 250); do
    address=127.0.0.$x
    owner=$(cat "$loopback_claims/$address" 2>/dev/null)
    [ -n "$owner" ] && [ -d "/proc/$owner" ] && continue
    [[ $listening == *" $address:80 "* || $listening == *" 0.0.0.0:80 "* || $listening == *" *:80 "* ]] && continue
    echo "$$" >"$loopback_claims/$address" || continue
    exec 8>&-
    echo "$address"
    return 0
  done
  exec 8>&-
  echo "no free loopback address with port 80" >&2
  return 1
}

# release_loopbacks: gives up the addresses this shell has claimed.
release_loopbacks() {
  local claim
  for claim in "$loopback_claims"/127.*; do
    [ "$(cat "$claim" 2>/dev/null)" == "$$" ] && rm -f "$claim"
  done
  return 0
}

# wait_for_port ADDRESS PORT PID: waits up to 10 s for ADDRESS:PORT to take
# connections; returns 1 at once when PID, the server, has ended (the port
# was taken, say).
wait_for_port() {
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null && return 0
    kill -0 "$3" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# wait_for_own_port ADDRESS PORT PID: as wait_for_port, for a port picked at
# random, which may be another test's server's: waits until PID itself
# listens there.
wait_for_own_port() {
  for _ in $(seq 100); do
    listens_on "$3" "$1" "$2" && return 0
    [ -e "/proc/$3" ] || return 1
    sleep 0.1
  done
  return 1
}

# listens_on PID ADDRESS PORT: the process PID itself listens on
# ADDRESS:PORT (IPv4). A connection alone would not tell: the port may be
# another test's server's.
listens_on() {
  local hex inode fd
  hex=$(printf '%02X%02X%02X%02X:%04X' $(echo "$2" | awk -F. '{print $4, $3, $2, $1}') "$3")
  for inode in $(awk -v local="$hex" '$2 == local && $4 == "0A" {print $10}' /proc/net/tcp 2>/dev/null); do
    for fd in /proc/"$1"/fd/*; do
      [ "$(readlink "$fd" 2>/dev/null)" == "socket:[$inode]" ] && return 0
    done
  done
  return 1
}

# serve_uploads ADDRESS STORE LOG: starts the server storing into STORE, sets
# server_pid, and waits up to 10 s for it; on failure shows LOG and returns 1.
serve_uploads() {
  mkdir -p "$2"
  VASK_UPLOAD_STORE="$2" php -S "$1:80" "$upload_script" >"$3" 2>&1 &
  server_pid=$!
  wait_for_port "$1" 80 "$server_pid" && return 0
  echo "the upload server did not start on $1:80:" >&2
  cat "$3" >&2
  return 1
}
