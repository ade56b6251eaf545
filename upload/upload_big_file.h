#pragma once
// Sends one dictation recording to the server's upload script in chunks of
// 64 KiB and deletes it once the server has confirmed that it saved it.
#include <optional>
#include <string>

#include "http/redirect.h"
#include "platform/desktop.h"
#include "platform/upload_files.h"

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

// Sends one recording. Throws RecordingError (upload/upload_files.h) when the
// recording itself can't be sent (too large, unreadable), and
// std::runtime_error for the other local errors (the chunk file's). The
// checks that could not be made on the recording go to unchecked, when given.
UploadEnd SendRecording(Application& app, const std::string& filePath, const std::string& uploadUrl,
                        const std::string& userId, const UploadTimeouts& timeouts = UploadTimeouts(),
                        const RedirectCheck& redirectCheck = RedirectCheck(),
                        UncheckedRecording* unchecked = nullptr);

// SendRecording as one answer: true when the server answered the save request with "END"; the recording
// is then deleted, unless it changed while it was being sent. False
// otherwise (a message box has told why, unless the recording did not
// exist or was no regular file); the recording stays. Local file errors throw std::runtime_error
// with a message that names the file and the system's reason. Every redirect
// of its requests is followed only where `redirectCheck` allows it.
bool UploadBigFile(Application& app, const std::string& filePath, const std::string& uploadUrl,
                   const std::string& userId, const UploadTimeouts& timeouts = UploadTimeouts(),
                   const RedirectCheck& redirectCheck = RedirectCheck());

// A reply text as a message box shows it: at most the first kShownReplyBytes
// bytes, cut where a character starts, then "[...]". A server's reply of any
// size must not hold up the desktop while the box lays it out.
constexpr std::size_t kShownReplyBytes = 2000;
std::string ShownReplyText(const std::string& reply);

}  // namespace vask
