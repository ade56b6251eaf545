// The Windows build's side of bench/run-wan-bench: uploads FILE to URL as
// vask does (deleted on success), and prints the seconds the upload took, so
// that the benchmark can leave out the time Wine takes to start a program.
//
//   vask_upload_client URL FILE
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "upload/upload_big_file.h"

namespace {

// Message boxes go to standard error; any of them means the upload failed.
class ConsoleApplication : public vask::Application {
public:
    void ProcessMessages() override {}
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    void ShowException(const std::string& message) override { std::fprintf(stderr, "error: %s\n", message.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: vask_upload_client URL FILE\n", stderr);
        return 2;
    }
    ConsoleApplication app;
    try {
        const auto start = std::chrono::steady_clock::now();
        const bool sent = vask::UploadBigFile(app, argv[2], argv[1], "bench") == vask::UploadEnd::Accepted;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%.6f\n", took.count());
        return sent ? 0 : 1;
    } catch (const std::exception& e) {
        app.ShowException(e.what());
        return 1;
    }
}
