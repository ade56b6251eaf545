<?php
// A TLS front of the upload server, for tests: takes TLS connections on
// LISTEN:443 with the given certificate and hands each one's request to the
// plain server on BACKEND:80, then its whole reply back (HTTP/1.0: one
// request per connection). Each connection is served by a process of its
// own, as a web server serves them: a connection opened ahead whose
// handshake never comes (a client that holds it, a proxy's tunnel a client
// left unused) must not hold up the requests behind it. A connection
// silent for 30 s is dropped; SIGTERM ends the front and the connections
// it serves.
//
//   php tls_relay.php LISTEN CERT KEY BACKEND
[, $listen, $cert, $key, $backend] = $argv;
$context = stream_context_create(['ssl' => ['local_cert' => $cert, 'local_pk' => $key]]);
$server = stream_socket_server("tcp://$listen:443", $errno, $error,
    STREAM_SERVER_BIND | STREAM_SERVER_LISTEN, $context);
if ($server === false) {
    fwrite(STDERR, "cannot listen on $listen:443: $error\n");
    exit(1);
}

// The request line, header lines and as many body bytes as Content-Length says.
function read_request($client): ?string {
    $request = '';
    while (($end = strpos($request, "\r\n\r\n")) === false) {
        $data = fread($client, 65536);
        if ($data === false || $data === '') return null;
        $request .= $data;
    }
    $length = preg_match('/\r\ncontent-length:\s*(\d+)/i', substr($request, 0, $end), $m) ? (int)$m[1] : 0;
    while (strlen($request) < $end + 4 + $length) {
        $data = fread($client, 65536);
        if ($data === false || $data === '') return null;
        $request .= $data;
    }
    return $request;
}

function serve($client, string $backend): void {
    stream_set_timeout($client, 30);
    // A connection that fails its handshake (a port probe) is dropped.
    if (@stream_socket_enable_crypto($client, true, STREAM_CRYPTO_METHOD_TLS_SERVER) !== true) return;
    $request = read_request($client);
    $upstream = $request === null ? false : stream_socket_client("tcp://$backend:80");
    if ($upstream !== false) {
        fwrite($upstream, $request);
        while (($data = fread($upstream, 65536)) !== false && $data !== '') fwrite($client, $data);
        fclose($upstream);
    }
}

$children = [];
pcntl_async_signals(true);
pcntl_signal(SIGTERM, function () use (&$children) {
    foreach ($children as $child) posix_kill($child, SIGKILL);
    exit(0);
});
for (;;) {
    $client = @stream_socket_accept($server, -1);
    // Children that ended are reaped, so that none is left behind.
    while (($ended = pcntl_waitpid(-1, $status, WNOHANG)) > 0) unset($children[$ended]);
    if ($client === false) continue;
    $child = pcntl_fork();
    if ($child === 0) {
        pcntl_signal(SIGTERM, SIG_DFL);
        fclose($server);
        serve($client, $backend);
        fclose($client);
        exit(0);
    }
    if ($child > 0) $children[$child] = $child;
    fclose($client);
}
