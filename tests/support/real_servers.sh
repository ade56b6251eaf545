# Sourced by the end-to-end tests that send to the servers and proxies a
# hospital runs, from Debian's packages: Apache 2.4 with mod_php (mod_ssl,
# mod_deflate), nginx in front of PHP-FPM, a Squid forward proxy. Each runs in
# the foreground as a child of the test, on a loopback address of the test's
# own, from a folder of its own (configuration, logs, store), as the test's
# user where the server allows it (Apache refuses root: then www-data), and is
# stopped by the test's cleanup on every path. The package's own service and
# configuration are never used.
# Needs upload_server.sh and e2e_checks.sh (free_loopback, $work, cleanup).
source "$(dirname "${BASH_SOURCE[0]}")/test_ca.sh"

real_server_pids=()
cleanup_first+=('stop_real_servers')
# stop_real_servers: ends every server started here, and waits for it.
stop_real_servers() {
  local pid
  for pid in ${real_server_pids[@]+"${real_server_pids[@]}"}; do
    ours "$pid" && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  real_server_pids=()
}

# The account that runs what refuses root.
if [ "$(id -u)" -eq 0 ]; then server_user=www-data; else server_user=$(id -un); fi

# free_loopback_with PORT...: a loopback address of this test's own (as
# free_loopback) on which none of PORT is taken either.
free_loopback_with() {
  local address port taken
  for _ in $(seq 20); do
    address=$(free_loopback) || return 1
    taken=
    for port in "$@"; do
      ss -Hltn "sport = :$port" | awk '{ print $4 }' | grep -qxF "$address:$port" && taken=yes
    done
    [ -z "$taken" ] && { echo "$address"; return 0; }
  done
  echo "no loopback address with ports $* free" >&2
  return 1
}

# wait_for_log FILE REGEX SECONDS PID: until FILE has a line matching REGEX,
# or PID has ended; 1 when it never came.
wait_for_log() {
  for _ in $(seq $(($3 * 10))); do
    grep -qE "$2" "$1" 2>/dev/null && return 0
    kill -0 "$4" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# The upload script as a hospital installs it, under the document root.
install_upload_script() {  # install_upload_script DOCUMENT_ROOT
  mkdir -p "$1/vask" && cp "$upload_script" "$1/vask/upload.php"
}

# start_apache ADDRESS DIR [CA_DIR]: Apache 2.4 with mod_php (prefork), the
# upload script at /vask/upload.php storing into DIR/store, mod_deflate on
# for its text/plain replies, on ADDRESS:80; with CA_DIR also on ADDRESS:443
# with mod_ssl and a certificate from that CA. DIR/logs/access.log has one
# line per request: the request line, status, the reply's Content-Encoding,
# the TLS protocol.
start_apache() {
  local address=$1 dir=$2 ca=${3:-} modules=/usr/lib/apache2/modules module pid tls_field=
  [ -n "$ca" ] && tls_field=' %{SSL_PROTOCOL}x'
  mkdir -p "$dir/logs" "$dir/run" "$dir/htdocs" "$dir/store"
  install_upload_script "$dir/htdocs"
  chown "$server_user:" "$dir/store" "$dir/run"
  chmod 0711 "$work" "$dir"
  {
    for module in mpm_prefork authz_core env setenvif filter deflate; do
      echo "LoadModule ${module}_module $modules/mod_$module.so"
    done
    echo "LoadModule php_module $(ls "$modules"/libphp*.so | head -1)"
    cat <<CONF
ServerRoot $dir
ServerName $address
PidFile $dir/run/httpd.pid
DefaultRuntimeDir $dir/run
Mutex file:$dir/run default
User $server_user
Group $(id -gn "$server_user")
StartServers 2
MinSpareServers 1
MaxSpareServers 4
ErrorLog $dir/logs/error.log
LogFormat "%h \"%r\" %>s \"%{Content-Encoding}o\"$tls_field" vask
CustomLog $dir/logs/access.log vask
Listen $address:80
DocumentRoot $dir/htdocs
<Directory $dir/htdocs>
  Require all granted
</Directory>
<FilesMatch "\.php\$">
  SetHandler application/x-httpd-php
</FilesMatch>
SetEnv VASK_UPLOAD_STORE $dir/store
AddOutputFilterByType DEFLATE text/html text/plain text/xml
CONF
    if [ -n "$ca" ]; then
      make_server_certificate "$ca" "$address" || return 1
      cat <<CONF
LoadModule socache_shmcb_module $modules/mod_socache_shmcb.so
LoadModule ssl_module $modules/mod_ssl.so
SSLSessionCache shmcb:$dir/run/ssl_scache(512000)
Listen $address:443
<VirtualHost $address:443>
  SSLEngine on
  SSLCertificateFile $ca/$address.pem
  SSLCertificateKeyFile $ca/$address.key
</VirtualHost>
CONF
    fi
  } >"$dir/httpd.conf"
  # In a session of its own: at its end Apache signals its whole process
  # group, which would otherwise be the test's.
  setsid apache2 -d "$dir" -f "$dir/httpd.conf" -DFOREGROUND >"$dir/logs/stdout.log" 2>&1 &
  pid=$!
  real_server_pids+=("$pid")
  wait_for_port "$address" 80 "$pid" && { [ -z "$ca" ] || wait_for_port "$address" 443 "$pid"; } && return 0
  echo "Apache did not start on $address:" >&2
  cat "$dir/logs/stdout.log" "$dir/logs/error.log" >&2 2>/dev/null
  return 1
}

# start_php_fpm DIR: PHP-FPM serving DIR/php-fpm.sock, for start_nginx's
# server in DIR; sets php_fpm_pid. Stop it with stop_php_fpm.
start_php_fpm() {
  local dir=$1 fpm root_flag=
  fpm=$(ls /usr/sbin/php-fpm* 2>/dev/null | head -1)
  [ -n "$fpm" ] || { echo "no PHP-FPM in /usr/sbin" >&2; return 1; }
  cat >"$dir/php-fpm.conf" <<CONF
[global]
pid = $dir/run/php-fpm.pid
error_log = $dir/logs/php-fpm.log
daemonize = no
[upload]
listen = $dir/run/php-fpm.sock
listen.mode = 0600
pm = static
pm.max_children = 2
clear_env = yes
CONF
  [ "$(id -u)" -eq 0 ] && root_flag=-R
  "$fpm" -F -y "$dir/php-fpm.conf" $root_flag >>"$dir/logs/php-fpm.out" 2>&1 &
  php_fpm_pid=$!
  real_server_pids+=("$php_fpm_pid")
  for _ in $(seq 100); do
    [ -S "$dir/run/php-fpm.sock" ] && return 0
    kill -0 "$php_fpm_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "PHP-FPM did not start:" >&2
  cat "$dir/logs/php-fpm.out" "$dir/logs/php-fpm.log" >&2 2>/dev/null
  return 1
}
stop_php_fpm() { ours "$php_fpm_pid" && kill -TERM "$php_fpm_pid" 2>/dev/null && wait "$php_fpm_pid" 2>/dev/null; }

# start_nginx ADDRESS DIR [CA_DIR]: nginx on ADDRESS:80 handing
# /vask/upload.php to PHP-FPM at DIR/run/php-fpm.sock (start_php_fpm DIR;
# while it is down nginx answers 502), the script storing into DIR/store;
# with CA_DIR also on ADDRESS:443 with a certificate from that CA.
# DIR/logs/access.log has one line per request: the request line and the
# status.
start_nginx() {
  local address=$1 dir=$2 ca=${3:-} pid user_line= tls_lines=
  if [ -n "$ca" ]; then
    make_server_certificate "$ca" "$address" || return 1
    tls_lines="listen $address:443 ssl; ssl_certificate $ca/$address.pem; ssl_certificate_key $ca/$address.key;"
  fi
  mkdir -p "$dir/logs" "$dir/run" "$dir/htdocs" "$dir/store" "$dir/tmp"
  install_upload_script "$dir/htdocs"
  [ "$(id -u)" -eq 0 ] && user_line="user root;"
  cat >"$dir/nginx.conf" <<CONF
daemon off;
$user_line
worker_processes 1;
pid $dir/run/nginx.pid;
error_log $dir/logs/error.log;
events { worker_connections 64; }
http {
  log_format vask '\$remote_addr "\$request" \$status';
  access_log $dir/logs/access.log vask;
  client_body_temp_path $dir/tmp/body;
  fastcgi_temp_path $dir/tmp/fastcgi;
  proxy_temp_path $dir/tmp/proxy;
  uwsgi_temp_path $dir/tmp/uwsgi;
  scgi_temp_path $dir/tmp/scgi;
  server {
    listen $address:80;
    $tls_lines
    root $dir/htdocs;
    location ~ \.php\$ {
      include /etc/nginx/fastcgi_params;
      fastcgi_param SCRIPT_FILENAME \$document_root\$fastcgi_script_name;
      fastcgi_param VASK_UPLOAD_STORE $dir/store;
      fastcgi_pass unix:$dir/run/php-fpm.sock;
    }
  }
}
CONF
  nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/logs/error.log" >"$dir/logs/stdout.log" 2>&1 &
  pid=$!
  real_server_pids+=("$pid")
  wait_for_port "$address" 80 "$pid" && { [ -z "$ca" ] || wait_for_port "$address" 443 "$pid"; } && return 0
  echo "nginx did not start on $address:" >&2
  cat "$dir/logs/stdout.log" "$dir/logs/error.log" >&2 2>/dev/null
  return 1
}

# start_squid ADDRESS DIR [credentials]: a Squid forward proxy on
# ADDRESS:3128 for the loopback addresses, caching nothing, tunnelling
# CONNECT to port 443 only; with "credentials" it asks every request for them
# (407). DIR/logs/access.log has one line per transaction: client, method,
# address, status, Squid's result and its error code (a connection closed
# before its request is error:transaction-end-before-headers).
start_squid() {
  local address=$1 dir=$2 auth=${3:-} pid
  mkdir -p "$dir/logs" "$dir/run"
  # As root Squid becomes its cache_effective_user, Debian's proxy.
  [ "$(id -u)" -eq 0 ] && chown proxy "$dir/logs" "$dir/run"
  chmod 0711 "$work" "$dir"
  {
    cat <<CONF
http_port $address:3128
# Its resolver's sockets too stay on the loopback address.
udp_incoming_address $address
udp_outgoing_address $address
visible_hostname vask-test-proxy
pid_filename $dir/run/squid.pid
cache_log $dir/logs/cache.log
logformat vask %>a %rm %ru %>Hs %Ss %err_code
access_log stdio:$dir/logs/access.log vask
cache deny all
cache_mem 8 MB
coredump_dir $dir/run
netdb_filename none
pinger_enable off
shutdown_lifetime 0 seconds
acl SSL_ports port 443
acl CONNECT method CONNECT
http_access deny CONNECT !SSL_ports
CONF
    if [ "$auth" == credentials ]; then
      : >"$dir/passwd"
      cat <<CONF
auth_param basic program /usr/lib/squid/basic_ncsa_auth $dir/passwd
auth_param basic realm vask test proxy
acl signed_in proxy_auth REQUIRED
http_access deny !signed_in
CONF
    fi
    cat <<CONF
acl loopback src 127.0.0.0/8
http_access allow loopback
http_access deny all
CONF
  } >"$dir/squid.conf"
  squid -N -f "$dir/squid.conf" >"$dir/logs/stdout.log" 2>&1 &
  pid=$!
  real_server_pids+=("$pid")
  # Its log says when it listens: a trial connection would be a transaction
  # in its access log.
  wait_for_log "$dir/logs/cache.log" 'Accepting HTTP Socket connections' 10 "$pid" && return 0
  echo "Squid did not start on $address:" >&2
  cat "$dir/logs/stdout.log" "$dir/logs/cache.log" >&2 2>/dev/null
  return 1
}
