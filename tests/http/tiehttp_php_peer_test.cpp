// PHP's built-in server as an independent reader of the multipart form and
// an independent writer of gzip replies.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "http/tiehttp.h"
#include "platform/text.h"
#include "support/child_process.h"
#include "support/http_client_checks.h"
#include "support/sockets.h"
#include "support/temp_dir.h"

namespace vask {
namespace {

using Lines = std::vector<std::string>;

std::string Crc32Hex(const std::string& bytes) {
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                            static_cast<uInt>(bytes.size()));
    // Eight hex digits and the ending zero. The fixed width keeps leading zeros, as the text is
    // compared with the one the PHP script reports.
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
    return text;
}

class TIEHTTPPhpPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::CanStartPrograms()) GTEST_SKIP() << "this build can't start PHP's server";
        // The server ends by itself after 60 s, where it can't be stopped. A
        // port free a moment before may be another test's server's by the
        // time PHP binds it: only PHP's own word on standard error, in its
        // log, says that the server on the port is this one.
        const auto log = dir_.Path() / "php-server.log";
        // A try ends without a server when PHP can't bind the port or doesn't report its start
        // within 100 waits of 100 ms, ten seconds; the next one asks for a port again, five tries
        // at the most.
        for (int attempt = 0; attempt < 5 && !server_; ++attempt) {
            port_ = test::FreeLoopbackPort();
            std::error_code ignored;
            // Otherwise the last try's message could be read before the shell empties the file.
            std::filesystem::remove(log, ignored);
            // exec puts timeout in the shell's place, so the process held here is timeout itself
            // and not a shell above it.
            auto server = std::make_unique<test::BackgroundProgram>(std::vector<std::string>{
                "/bin/sh", "-c",
                "exec /usr/bin/timeout 60 /usr/bin/php -S 127.0.0.1:" + std::to_string(port_) + " '" VASK_HTTP_TEST_DIR
                "/peer/form_echo.php' >/dev/null 2>'" + test::PathForPrograms(log.string()) + "'"});
            ASSERT_TRUE(server->Started());
            const std::string started = "(http://127.0.0.1:" + std::to_string(port_) + ") started";
            for (int wait = 0; wait < 100; ++wait) {
                const std::string said = LogText(log);
                if (said.find(started) != std::string::npos) {
                    // Moving the program to the fixture keeps it for the test and ends the outer
                    // loop, which looks at `server_`.
                    server_ = std::move(server);
                    break;
                }
                if (said.find("Failed to listen") != std::string::npos) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        ASSERT_TRUE(server_) << "PHP's server did not start";
    }

    static std::string LogText(const std::filesystem::path& log) {
        // A log that doesn't exist yet reads as empty text, which the waiting loop takes as
        // nothing said so far.
        std::ifstream in(log, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // One upload request with the form `fill` makes, retried while the
    // server is still starting.
    Lines Upload(const std::string& path, const std::function<void(TIEHTTP&)>& fill) {
        const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
        for (int attempt = 0; attempt < 100; ++attempt) {
            TIEHTTP client;
            test::MakeUploadClient(client);
            client.SetTimeout(10);
            fill(client);
            const std::string error = test::ErrorOf([&] { client.Execute(url); });
            // Just a failure to connect is worth another try, with a new client and its form
            // filled again. Another error is reported at once, and success leaves `error` empty.
            if (error != "wininet error # 12029 : (Cannot connect)") {
                EXPECT_EQ(error, "");
                return client.ResponseLines();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "PHP's server did not start";
        return {};
    }

    // Declared before `server_` and so destroyed after it: the server's handle goes before the
    // directory that holds its log.
    test::TempDir dir_;
    int port_ = 0;
    std::unique_ptr<test::BackgroundProgram> server_;
};

TEST_F(TIEHTTPPhpPeer, ParsesTheChunkRequest) {
    std::string chunk(65536, '\0');
    // Each of the 256 byte values occurs 256 times, among them zero, CR, LF and the hyphen, so a
    // form that is cut short or converted as text would show.
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i % 256);
    const std::string path = dir_.Write("3F2A.TMP", chunk);
    const Lines lines = Upload("/vask/upload.php", [&](TIEHTTP& client) {
        client.AddFormField("cmd", "start");
        client.AddFormField("filename", "rec01.mp3");
        client.AddFormField("userid", UnicodeToNative(U"a\u00F1o"));
        client.AddFormFile("file", path);
    });
    // Values come back in hex: 7374617274 is start, and c3b1 in userid is U+00F1 in UTF-8,
    // whatever the native encoding was. The file is named without its directory.
    EXPECT_EQ(lines, (Lines{"method POST", "field cmd 7374617274", "field filename 72656330312e6d7033",
                            "field userid 61c3b16f",
                            "file file 3F2A.TMP error 0 size 65536 crc " + Crc32Hex(chunk), "END"}));
}

TEST_F(TIEHTTPPhpPeer, GzipReplyOfPhpIsDecoded) {
    const Lines lines = Upload("/gzip/vask/upload.php", [](TIEHTTP& client) { client.AddFormField("cmd", "save"); });
    EXPECT_EQ(lines, (Lines{"method POST", "field cmd 73617665", "END"}));
}

}  // namespace
}  // namespace vask
