#pragma once
// The benchmarks' client: one recording's upload as vask makes it, with the
// message boxes written to standard error; any of them means it failed.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/desktop.h"
#include "upload/upload_big_file.h"

namespace vask::bench {

class ConsoleApplication : public Application {
public:
    void ProcessMessages() override {}
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    void ShowException(const std::string& message) override { std::fprintf(stderr, "error: %s\n", message.c_str()); }
};

// Uploads `file` to `url` (deleted once the server has it): 0 when the
// server accepted it, else 1.
inline int ConsoleUpload(const std::string& url, const std::string& file) {
    ConsoleApplication app;
    try {
        UploadBigFileParams upload;
        upload.filePath = file;
        upload.uploadUrl = url;
        upload.userId = "bench";
        upload.failed = [&app](UploadEnd, const std::string& message) { app.ShowMessage(message); };
        const UploadResult result = UploadBigFile(upload);
        if (result.stays) app.ShowException(result.stays->what());
        return result.end == UploadEnd::Accepted ? 0 : 1;
    } catch (const std::exception& e) {
        app.ShowException(e.what());
        return 1;
    }
}

}  // namespace vask::bench
