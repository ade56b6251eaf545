// TLS against a real TLS server (openssl) with a self-signed certificate.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "http/tiehttp.h"
#include "support/child_process.h"
#include "support/http_client_checks.h"
#include "support/sockets.h"
#include "support/temp_dir.h"

namespace vask {
namespace {

// Waits up to 20 s for a complete PEM file; helpers under Wine can't be
// waited for.
bool PemWritten(const std::filesystem::path& path) {
    for (int i = 0; i < 200; ++i) {
        // A missing file reads as empty text and an unfinished one lacks the END line, so both
        // lead to another round.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("-----END ") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Each attempt gets a new client, because Execute uses up the form.
std::string UploadFailure(const std::string& url) {
    TIEHTTP client;
    test::MakeUploadClient(client);
    client.SetTimeout(10);
    client.AddFormField("cmd", "start");
    return test::ErrorOf([&] { client.Execute(url); });
}

TEST(TIEHTTPTls, SelfSignedCertificateIsRefused) {
    if (!test::CanStartPrograms()) GTEST_SKIP() << "this build can't start the openssl TLS server";
    test::TempDir dir;
    const auto key = dir.Path() / "key.pem";
    const auto certificate = dir.Path() / "certificate.pem";
    const int made = test::RunProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                       test::PathForPrograms(key.string()), "-out",
                                       test::PathForPrograms(certificate.string()), "-days", "2", "-subj",
                                       "/CN=127.0.0.2", "-addext", "subjectAltName=IP:127.0.0.2"});
    ASSERT_TRUE(made == 0 || made == test::kExitUnknown) << made;
    ASSERT_TRUE(PemWritten(key));
    ASSERT_TRUE(PemWritten(certificate));

    // The server ends by itself after one connection, or after 30 s. It
    // listens on a loopback address where no other test's server takes a
    // free port: on 127.0.0.1 a port free a moment ago may be another
    // server's by the time openssl binds it.
    const int port = test::FreeLoopbackPort();
    test::BackgroundProgram server({"/usr/bin/timeout", "30", "/usr/bin/openssl", "s_server", "-quiet", "-www",
                                    "-naccept", "1", "-accept", "127.0.0.2:" + std::to_string(port), "-cert",
                                    test::PathForPrograms(certificate.string()), "-key",
                                    test::PathForPrograms(key.string())});
    ASSERT_TRUE(server.Started());

    const std::string url = "https://127.0.0.2:" + std::to_string(port) + "/vask/upload.php";
    std::string message = UploadFailure(url);
    for (int i = 0; i < 100 && message == "wininet error # 12029 : (Cannot connect)"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        message = UploadFailure(url);
    }
    EXPECT_EQ(message, "wininet error # 12045 : (Invalid CA Cert)");
}

}  // namespace
}  // namespace vask
