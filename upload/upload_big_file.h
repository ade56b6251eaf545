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
#include "platform/desktop.h"
#include "upload/recording_fate.h"

namespace vask {

// The time limits of the upload's requests, in seconds. The program keeps
// the defaults; tests shorten them.
struct UploadTimeouts {
    int chunkSeconds = 20000;
    std::optional<int> saveSeconds;  // unset: the client's own default (90)
};

// How one recording's upload ended.
enum class UploadEnd {
    Accepted,         // the server answered "END"
    Refused,          // a request failed or was refused: a message box has told why
    RedirectRefused,  // a request's redirect was refused: a message box has told why
    NotThere,         // no regular file under the name (any more), or for the
                      // logon run one not noted for its server: nothing was sent
};

// What a run that waits asks of one upload besides the sending: a sentence
// that the message of a failed request gains (not that of a refused
// redirect, which waiting does not cure); only recordings noted for the
// records' server (the logon run's); a report before each request of the
// bytes sent so far. And what it hears back: the message of the failure.
struct UploadReport {
    std::string failureNotice;
    bool notedOnly = false;
    std::function<void(std::int64_t sent, std::int64_t size)> progress;
    std::string failure;  // set when a request failed or was refused
};

// What the batch learns of one recording beyond how its upload ended.
struct RecordingNotes {
    UncheckedRecording unchecked;  // the checks that could not be made on it
    // Accepted, but kept in the folder, as another program opened it for
    // writing meanwhile: why. The next run sends it again.
    std::optional<RecordingError> kept;
};

// Sends one recording, deciding first what becomes of it
// (DecideRecordingFate). Accepted once the server answered the save request
// with "END"; the recording is then deleted, unless another program opened
// it for writing since it was opened, it changed, or its name leads to
// another file now (RecordingFile::DeleteUnlessWritten). Throws RecordingError
// when the recording stays for a local reason (upload/recording_fate.h),
// and std::runtime_error for the other local errors (the chunk file's),
// with a message that names the file and the system's reason. The batch
// hands in its records, which decide who the recording goes as; without
// them it goes as userId. The checks that could not be made on the
// recording, and why an accepted one was kept, go to notes, when given.
// Every redirect of its requests is followed only where `redirectCheck`
// allows it.
UploadEnd UploadBigFile(Application& app, const std::string& filePath, const std::string& uploadUrl,
                        const std::string& userId, const UploadTimeouts& timeouts = UploadTimeouts(),
                        const RedirectCheck& redirectCheck = RedirectCheck(), Attribution* records = nullptr,
                        RecordingNotes* notes = nullptr, UploadReport* report = nullptr);

// A reply text as a message box shows it: at most the first kShownReplyBytes
// bytes, cut where a character starts, then "[...]". A server's reply of any
// size must not hold up the desktop while the box lays it out.
constexpr std::size_t kShownReplyBytes = 2000;
std::string ShownReplyText(const std::string& reply);

}  // namespace vask
