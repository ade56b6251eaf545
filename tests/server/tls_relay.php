<?php
// A TLS front of the upload server, for tests: takes TLS connections on
// LISTEN:443 with the given certificate and hands each one's request to the
// plain server on BACKEND:80, then its whole reply back (HTTP/1.0: one
// request per connection).
//
//   php tls_relay.php LISTEN CERT KEY BACKEND
[, $listen, $cert, $key, $backend] = $argv;
$context = stream_context_create(['ssl' => ['local_cert' => $cert, 'local_pk' => $key]]);
$server = stream_socket_server("ssl://$listen:443", $errno, $error,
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

for (;;) {
    // A connection that fails its handshake (a port probe) is dropped.
    $client = @stream_socket_accept($server, -1);
    if ($client === false) continue;
    $request = read_request($client);
    $upstream = $request === null ? false : stream_socket_client("tcp://$backend:80");
    if ($upstream !== false) {
        fwrite($upstream, $request);
        while (($data = fread($upstream, 65536)) !== false && $data !== '') fwrite($client, $data);
        fclose($upstream);
    }
    fclose($client);
}
