# Sourced by the demos and the end-to-end tests: the reference upload script
# under PHP's built-in server. A link carries no port, so the server listens
# on port 80 of a loopback address (root, or CAP_NET_BIND_SERVICE for php).
upload_script="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/server/upload.php"

# free_loopback N: the first address 127.0.N.x (x from 2) whose port 80 is free.
free_loopback() {
  local x
  for x in $(seq 2 250); do
    if ! (exec 3<>"/dev/tcp/127.0.$1.$x/80") 2>/dev/null; then echo "127.0.$1.$x"; return 0; fi
  done
  echo "no free loopback address with port 80" >&2
  return 1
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
