#pragma once
// One recording's upload as the tests drive it: the failure of a request in
// a message box at the moment the batch's host would show it, and a
// recording that stays for a reason of its own thrown as its RecordingError.
#include <string>

#include "platform/desktop.h"
#include "upload/upload_big_file.h"

namespace vask::test {

inline UploadEnd UploadAndTell(Application& app, const std::string& path, const std::string& url,
                               const std::string& userId, const UploadTimeouts& timeouts = UploadTimeouts(),
                               Attribution* records = nullptr) {
    UploadBigFileParams params;
    params.filePath = path;
    params.uploadUrl = url;
    params.userId = userId;
    params.timeouts = timeouts;
    params.records = records;
    params.failed = [&app](UploadEnd, const std::string& message) { app.ShowMessage(message); };
    UploadResult result = UploadBigFile(params);
    if (result.stays) throw *result.stays;
    return result.end;
}

}  // namespace vask::test
