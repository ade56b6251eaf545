#pragma once
// Sends one dictation recording to the server's upload script in chunks of
// 64 KiB and deletes it once the server has confirmed that it saved it.
// What the recording is, and whether and as whom it may be sent, is decided
// in upload/recording_fate.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "http/redirect.h"
#include "upload/recording_fate.h"

namespace vask {

class Attribution;

// The time limits of the upload's requests, in seconds. The program keeps
// the defaults; tests shorten them.
struct UploadTimeouts {
    int chunkSeconds = 20000;
    std::optional<int> saveSeconds;  // unset: the client's own default (90)
};

// How one recording's upload ended.
enum class UploadEnd {
    Accepted,         // the server answered "END"
    Failed,           // a request failed with an error
    Refused,          // a reply other than the accepting one
    RedirectRefused,  // a request's redirect was refused
    Stays,            // it stays for a reason of its own: the result's `stays` says why
    NotThere,         // no regular file under the name (any more), or for the
                      // logon run one not noted for its server: nothing was sent
};

// One recording's upload: what the batch (or a test) hands in.
struct UploadBigFileParams {
    std::string filePath;
    std::string uploadUrl;
    // The link's `userid`: the recording goes as this user unless its
    // records say otherwise.
    std::string userId;
    UploadTimeouts timeouts;
    // Every redirect of its requests is followed only where this allows it.
    RedirectCheck redirectCheck;
    // The batch's records, which decide who the recording goes as; without
    // them (null) it goes as userId.
    Attribution* records = nullptr;
    // The logon run's: only a recording noted for the records' server goes.
    bool notedOnly = false;
    // Before each request: the bytes sent so far, of the recording's size.
    std::function<void(std::int64_t sent, std::int64_t size)> progress;
    // A request failed or was refused: told at that moment, once the
    // connection opened ahead for the next request is closed and the event
    // written, before the chunk file is deleted and the clients are freed.
    std::function<void(UploadEnd end, const std::string& message)> failed;
};

// How it went.
struct UploadResult {
    UploadEnd end = UploadEnd::NotThere;
    // Failed, Refused, RedirectRefused: the failure as the user reads it.
    std::string failure;
    // Stays: why.
    std::optional<RecordingError> stays;
    // The checks that could not be made on the recording.
    UncheckedRecording unchecked;
    // Accepted, but kept in the folder, as another program opened it for
    // writing meanwhile: why. The next run sends it again.
    std::optional<RecordingError> kept;
};

// Sends one recording, in four steps: what becomes of it is decided
// (DecideRecordingFate), its chunks are sent, then the save request, and
// once the server answered that with "END" the recording is deleted, unless
// another program opened it for writing since it was opened, it changed, or
// its name leads to another file now (RecordingFile::DeleteUnlessWritten).
// A recording that stays for a local reason (upload/recording_fate.h) ends
// as Stays; the other local errors (the chunk file's) are thrown as
// std::runtime_error, with a message that names the file and the system's
// reason. Shows nothing: a failed request is told to `failed`.
UploadResult UploadBigFile(const UploadBigFileParams& params);

// A reply text as a message box shows it: at most the first kShownReplyBytes
// bytes, cut where a character starts, then "[...]". A server's reply of any
// size must not hold up the desktop while the box lays it out.
constexpr std::size_t kShownReplyBytes = 2000;
std::string ShownReplyText(const std::string& reply);

}  // namespace vask
