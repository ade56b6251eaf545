// TLS against a real TLS server (openssl) with a self-signed certificate.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "http/tiehttp.h"
#include "support/child_process.h"
#include "support/http_client_checks.h"
#include "support/sockets.h"
#include "support/temp_dir.h"

namespace vask {
namespace {

int FreePort() {
    int port = 0;
    const test::SocketHandle probe = test::ListenOnLoopback(port);
    if (probe != test::kNoSocket) test::CloseSocket(probe);
    return port;
}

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
    const std::string key = (dir.Path() / "key.pem").string();
    const std::string certificate = (dir.Path() / "certificate.pem").string();
    ASSERT_EQ(test::RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                                certificate, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                "subjectAltName=IP:127.0.0.1"}),
              0);
    const int port = FreePort();
    test::BackgroundProgram server({"openssl", "s_server", "-quiet", "-www", "-accept",
                                    "127.0.0.1:" + std::to_string(port), "-cert", certificate, "-key", key});
    ASSERT_TRUE(server.Started());

    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/vask/upload.php";
    std::string message = UploadFailure(url);
    for (int i = 0; i < 50 && message == "wininet error # 12029 : (Cannot connect)"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        message = UploadFailure(url);
    }
    EXPECT_EQ(message, "wininet error # 12045 : (Invalid CA Cert)");
}

}  // namespace
}  // namespace vask
