// Throughput and memory of the chunked upload against a loopback server that
// answers at once. Two roles, so that the client is measured on its own:
//
//   vask_upload_bench serve             serves on a free loopback port, prints
//                                       the port, ends when stdin ends
//   vask_upload_bench upload URL FILE   uploads FILE (deleted on success)
//
// bench/run-upload-bench drives both and compares the client with curl.
#include <cstdio>
#include <string>

#include "loopback_upload_server.h"
#include "upload/upload_big_file.h"

namespace {

// Message boxes go to standard error; any of them means the upload failed.
class ConsoleApplication : public vask::Application {
public:
    void ProcessMessages() override {}
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    void ShowException(const std::string& message) override { std::fprintf(stderr, "error: %s\n", message.c_str()); }
};

int Serve() {
    vask::testing::LoopbackUploadServer server([](int, const std::string&) {
        vask::testing::Answer answer;
        answer.replyTo = vask::testing::UploadScriptReply;
        return answer;
    });
    const std::string base = server.ServerBase();
    std::printf("%s\n", base.substr(base.rfind(':') + 1).c_str());
    std::fflush(stdout);
    for (int c; (c = std::getchar()) != EOF;) {
    }
    return 0;
}

int Upload(const std::string& url, const std::string& file) {
    ConsoleApplication app;
    try {
        return vask::UploadBigFile(app, file, url, "bench") ? 0 : 1;
    } catch (const std::exception& e) {
        app.ShowException(e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string role = argc > 1 ? argv[1] : "";
    if (role == "serve" && argc == 2) return Serve();
    if (role == "upload" && argc == 4) return Upload(argv[2], argv[3]);
    std::fputs("usage: vask_upload_bench serve | upload URL FILE\n", stderr);
    return 2;
}
