#pragma once
// The reference upload script (tests/server/upload.php) served by PHP's
// built-in server on a free loopback port, with a store of its own. Stopped
// and its store removed when the object goes.
//
// The Windows build's tests run under Wine, which can't start the Linux PHP;
// there the server is started outside the test program, which finds it
// through VASK_TEST_PHP_URL and VASK_TEST_PHP_STORE and empties its store for
// each test instead.
#include <filesystem>
#include <string>
#include <vector>

namespace vask::testing {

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

    // False under Wine without an outside server: tests skip then.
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
    // Partial copies the server holds of unfinished uploads.
    std::vector<std::string> PartialNames() const;

private:
    std::filesystem::path store_;
    std::string base_;  // http://127.0.0.1:PORT
    long pid_ = 0;      // of the PHP server we started; 0 when outside
    bool ownStore_ = false;
};

}  // namespace vask::testing
