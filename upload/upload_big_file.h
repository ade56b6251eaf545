#pragma once
// Sends one dictation recording to the server's upload script in chunks of
// 64 KiB and deletes it once the server has confirmed that it saved it.
#include <string>

#include "platform/desktop.h"

namespace vask {

// True when the server answered the save request with "END"; the recording
// is then deleted. False otherwise (a message box has told why, unless the
// recording did not exist); the recording stays. Local file errors throw.
bool UploadBigFile(Application& app, const std::string& filePath, const std::string& uploadUrl,
                   const std::string& userId);

}  // namespace vask
