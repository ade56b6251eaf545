#pragma once
// The reference upload script (tests/server/upload.php) served by PHP's
// built-in server on a free loopback port, with a store of its own. Stopped
// and its store removed when the object goes.
//
// The Windows build's tests run under Wine, which starts the host's PHP as a
// Unix program; on a real Windows there is none, and the tests skip.
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vask::test {

struct LoggedRequest {
    int number = 0;
    std::string cmd;
    std::string filename;
    long chunkSize = -1;  // -1: no file part
    std::string partFileName;
    std::string userid;
};

class PhpUploadServer {
public:
    // Throws std::runtime_error when no server can be had.
    PhpUploadServer();
    ~PhpUploadServer();
    PhpUploadServer(const PhpUploadServer&) = delete;
    PhpUploadServer& operator=(const PhpUploadServer&) = delete;

    // False where the host's PHP can't be started (a real Windows).
    static bool Available();

    std::string UploadUrl() const { return base_ + "/vask/upload.php"; }
    std::string ServerBase() const { return base_; }

    // Handles the request of that number otherwise, as the script's control
    // file tells, for instance Control(3, "reply NO").
    void Control(int requestNumber, const std::string& action);
    void EnableGzip();

    std::vector<LoggedRequest> Requests() const;
    bool HasRecording(const std::string& userid, const std::string& name) const;
    std::string Recording(const std::string& userid, const std::string& name) const;

private:
    TempDir store_;
    std::string base_;  // http://127.0.0.1:PORT
    long pid_ = 0;
    int port_ = 0;
};

}  // namespace vask::test
