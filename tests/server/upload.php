<?php
// Reference upload script of the dictation upload, for PHP's built-in server:
//
//   VASK_UPLOAD_STORE=/path/to/store php -S 127.0.0.1:PORT upload.php
//
// Commands (multipart POST): "start" makes the recording's partial copy from
// the chunk in the part "file", "more" appends the chunk to it, both answer
// "OK"; "save" moves the partial copy (none: an empty recording) into the
// folder of the user named by "userid" and answers "END". Anything else is
// refused with a line that starts with "ERROR".
//
// The store holds partial/ and users/<userid>/ for the recordings, and
// requests.log, one line per request: number, cmd, filename, the chunk's
// size (- without a file part), the file part's own file name, userid, each
// separated by a tab.
//
// Options, for tests:
//   VASK_UPLOAD_GZIP=1, or a file <store>/gzip, turns on PHP's gzip output
//   compression.
//   <store>/delay: a number of milliseconds to wait before each request is
//   handled, for a slow server.
//   <store>/control: lines "NUMBER ACTION [TEXT]" handle the request of that
//   number (counted from 1) otherwise:
//     reply TEXT          answer TEXT, status 200, and do nothing else
//     status CODE TEXT    answer TEXT with that HTTP status
//   (TEXT takes C escapes such as \r and \n)
//     empty               answer an empty body
//     garbage             answer 3000 random bytes
//     sleep SECONDS       wait, then handle the request as usual
//     die                 stop the server before answering
//   <store>/redirect: "CODE ADDRESS" answers every request (logged as any
//   other) with that redirect status and Location, for a server that sends
//   its clients elsewhere.

$store = getenv('VASK_UPLOAD_STORE');
if ($store === false || $store === '' || !is_dir($store)) {
    http_response_code(500);
    header('Content-Type: text/plain');
    echo "ERROR no store\n";
    return;
}
if (getenv('VASK_UPLOAD_GZIP') === '1' || is_file("$store/gzip")) {
    ini_set('zlib.output_compression', '1');
}
header('Content-Type: text/plain');

function next_request_number(string $store): int {
    $handle = fopen("$store/counter", 'c+');
    flock($handle, LOCK_EX);
    $number = (int)stream_get_contents($handle) + 1;
    ftruncate($handle, 0);
    rewind($handle);
    fwrite($handle, (string)$number);
    flock($handle, LOCK_UN);
    fclose($handle);
    return $number;
}

function control_for(string $store, int $number): ?array {
    $path = "$store/control";
    if (!is_file($path)) return null;
    foreach (file($path, FILE_IGNORE_NEW_LINES) as $line) {
        $fields = explode(' ', $line, 3);
        if (count($fields) >= 2 && (int)$fields[0] === $number) {
            return [$fields[1], $fields[2] ?? ''];
        }
    }
    return null;
}

function refuse(string $why, int $status = 400): void {
    http_response_code($status);
    echo "ERROR $why\n";
}

// Names come from the network: a plain name of a file, never a path.
function safe_name($name): bool {
    return is_string($name) && $name !== '' && strlen($name) <= 255
        && preg_match('/^[^\/\\\\\x00-\x1f]+$/', $name) === 1
        && $name[0] !== '.';
}

if (is_file("$store/delay")) {
    usleep(1000 * (int)file_get_contents("$store/delay"));
}
$number = next_request_number($store);
$cmd = $_POST['cmd'] ?? '';
$filename = $_POST['filename'] ?? '';
$userid = $_POST['userid'] ?? '';
$file = $_FILES['file'] ?? null;
$chunk_size = ($file !== null && $file['error'] === UPLOAD_ERR_OK) ? (string)filesize($file['tmp_name']) : '-';
$part_name = $file['name'] ?? '-';
$clean = fn($text) => preg_replace('/[\x00-\x1f]/', '?', (string)$text);
file_put_contents("$store/requests.log",
    implode("\t", [$number, $clean($cmd), $clean($filename), $chunk_size, $clean($part_name), $clean($userid)]) . "\n",
    FILE_APPEND | LOCK_EX);

if (is_file("$store/redirect")) {
    [$code, $location] = explode(' ', trim(file_get_contents("$store/redirect")), 2);
    http_response_code((int)$code);
    header("Location: $location");
    echo "moved";
    return;
}

$control = control_for($store, $number);
if ($control !== null) {
    [$action, $text] = $control;
    switch ($action) {
        case 'reply':
            echo stripcslashes($text);
            return;
        case 'status':
            [$code, $body] = array_pad(explode(' ', $text, 2), 2, '');
            http_response_code((int)$code);
            echo stripcslashes($body);
            return;
        case 'empty':
            return;
        case 'garbage':
            echo random_bytes(3000);
            return;
        case 'sleep':
            sleep((int)$text);
            break;
        case 'die':
            posix_kill(getmypid(), SIGKILL);
            return;
    }
}

if ($_SERVER['REQUEST_METHOD'] !== 'POST') {
    refuse('not a POST', 405);
    return;
}
if (!safe_name($filename)) {
    refuse('bad filename');
    return;
}
foreach (['partial', 'users'] as $folder) {
    if (!is_dir("$store/$folder")) mkdir("$store/$folder", 0700, true);
}
$partial = "$store/partial/$filename";

switch ($cmd) {
    case 'start':
    case 'more':
        if ($file === null || $file['error'] !== UPLOAD_ERR_OK) {
            refuse('no chunk');
            return;
        }
        if ($cmd === 'more' && !is_file($partial)) {
            refuse('no upload of this file started');
            return;
        }
        $chunk = file_get_contents($file['tmp_name']);
        if ($chunk === false
            || file_put_contents($partial, $chunk, $cmd === 'more' ? FILE_APPEND | LOCK_EX : LOCK_EX) !== strlen($chunk)) {
            refuse('cannot store the chunk', 500);
            return;
        }
        echo "OK";
        return;
    case 'save':
        if (!safe_name($userid)) {
            refuse('bad userid');
            return;
        }
        $folder = "$store/users/$userid";
        if (!is_dir($folder) && !mkdir($folder, 0700, true)) {
            refuse('cannot make the user folder', 500);
            return;
        }
        // A recording of 0 bytes comes without chunks.
        if (!is_file($partial) && file_put_contents($partial, '') === false) {
            refuse('cannot store the recording', 500);
            return;
        }
        if (!rename($partial, "$folder/$filename")) {
            refuse('cannot store the recording', 500);
            return;
        }
        echo "END";
        return;
    default:
        refuse('unknown command');
}
