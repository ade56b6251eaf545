<?php
// Router for PHP's built-in server: tells what PHP's own multipart parser
// made of the request. Under /gzip/ the reply is gzip-compressed by PHP.
if (strpos($_SERVER['REQUEST_URI'], '/gzip/') === 0) {
    ob_start('ob_gzhandler');
}
header('Content-Type: text/plain; charset=utf-8');
echo 'method ', $_SERVER['REQUEST_METHOD'], "\n";
foreach ($_POST as $name => $value) {
    echo 'field ', $name, ' ', bin2hex($value), "\n";
}
foreach ($_FILES as $name => $file) {
    echo 'file ', $name, ' ', $file['name'], ' error ', $file['error'], ' size ', $file['size'],
        ' crc ', $file['error'] === 0 ? hash_file('crc32b', $file['tmp_name']) : '-', "\n";
}
echo "END\n";
