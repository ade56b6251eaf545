#pragma once
// Sends one dictation recording to the server's upload script in chunks of
// 64 KiB and deletes it once the server has confirmed that it saved it.
// What the recording is, and whether and as whom it may be sent, is decided
// in upload/recording_fate.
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
    Accepted,  // the server answered "END"
    Refused,   // a request failed or was refused: a message box has told why
    NotThere,  // no regular file under the name (any more): nothing was sent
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
                        RecordingNotes* notes = nullptr);

// A reply text as a message box shows it: at most the first kShownReplyBytes
// bytes, cut where a character starts, then "[...]". A server's reply of any
// size must not hold up the desktop while the box lays it out.
constexpr std::size_t kShownReplyBytes = 2000;
std::string ShownReplyText(const std::string& reply);

}  // namespace vask
