// Throughput and memory of the chunked upload against a loopback server that
// answers at once. Two roles, so that the client is measured on its own:
//
//   vask_upload_bench serve             serves on a free loopback port, prints
//                                       the port, ends when stdin ends; for
//                                       each line read it prints the count of
//                                       the script's runs so far (requests
//                                       answered after their whole body)
//   vask_upload_bench serve-tls CERT KEY   the same over TLS
//   vask_upload_bench upload URL FILE   uploads FILE (deleted on success)
//
// bench/run-upload-bench drives both and compares the client with curl.
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

#include "console_upload.h"
#include "loopback_upload_server.h"
#include "tls_upload_server.h"

namespace {

void ServeUntilInputEnds(int port, const std::function<int()>& scriptRuns) {
    std::printf("%d\n", port);
    std::fflush(stdout);
    for (int c; (c = std::getchar()) != EOF;) {
        if (c != '\n') continue;
        std::printf("%d\n", scriptRuns());
        std::fflush(stdout);
    }
}

int Serve() {
    std::atomic<int> scriptRuns{0};
    vask::test::LoopbackUploadServer server([&scriptRuns](int, const std::string& head) {
        vask::test::Answer answer;
        const std::size_t length = vask::test::ContentLength(head);
        // A head alone, or a body cut short, never reaches the script.
        answer.replyTo = [&scriptRuns, length](const std::string& body) {
            if (body.size() == length) ++scriptRuns;
            return vask::test::UploadScriptReply(body);
        };
        return answer;
    });
    const std::string base = server.ServerBase();
    ServeUntilInputEnds(std::stoi(base.substr(base.rfind(':') + 1)), [&scriptRuns] { return scriptRuns.load(); });
    return 0;
}

int ServeTls(const std::string& certificate, const std::string& key) {
    try {
        vask::bench::TlsUploadServer server(certificate, key);
        ServeUntilInputEnds(server.Port(), [&server] { return server.ScriptRuns(); });
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "serve-tls: %s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string role = argc > 1 ? argv[1] : "";
    if (role == "serve" && argc == 2) return Serve();
    if (role == "serve-tls" && argc == 4) return ServeTls(argv[2], argv[3]);
    if (role == "upload" && argc == 4) return vask::bench::ConsoleUpload(argv[2], argv[3]);
    std::fputs("usage: vask_upload_bench serve | serve-tls CERT KEY | upload URL FILE\n", stderr);
    return 2;
}
