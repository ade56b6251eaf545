// Failures and their exact messages; after each, the client serves again.
#include <gtest/gtest.h>

#include <algorithm>

#include "allocation_meter.h"
#include "http/tiehttp.h"
#include "support/compression.h"
#include "support/http_client_checks.h"
#include "support/loopback_server.h"
#include "support/scoped_environment.h"
#include "support/sockets.h"
#include "support/wine_probe.h"

namespace vask {
namespace {

using test::ErrorOf;
using test::LoopbackServer;
using test::ServerConnection;
using Request = test::CapturedRequest;

// The message of one upload request against `url`.
std::string FailureOf(const std::string& url, TIEHTTP* reuse = nullptr) {
    // Without `reuse` the request runs on a client of its own; with it, the caller keeps the
    // client and can see what the failure left behind.
    TIEHTTP own;
    TIEHTTP& client = reuse ? *reuse : own;
    test::MakeUploadClient(client);
    client.SetTimeout(10);
    client.AddFormField("cmd", "start");
    const std::string message = ErrorOf([&] { client.Execute(url); });
    // A failure must leave no lines that could be read as a reply, and must release the client for
    // its next request.
    EXPECT_TRUE(client.ResponseLines().empty()) << url;
    EXPECT_FALSE(client.Busy());
    return message;
}

std::string FailureOf(const LoopbackServer::Script& script) {
    LoopbackServer server(script);
    return FailureOf(server.Url("/vask/upload.php"));
}

TEST(TIEHTTPFailure, RefusedConnection) {
    // Listening and closing again yields a port number on which nothing listens, so the connection
    // is refused and doesn't run into the timeout.
    int port = 0;
    const test::SocketHandle probe = test::ListenOnLoopback(port);
    ASSERT_NE(probe, test::kNoSocket);
    test::CloseSocket(probe);
    EXPECT_EQ(FailureOf("http://127.0.0.1:" + std::to_string(port) + "/vask/upload.php"),
              "wininet error # 12029 : (Cannot connect)");
}

TEST(TIEHTTPFailure, NameThatDoesNotResolve) {
    EXPECT_EQ(FailureOf("http://vask-test-server.invalid/vask/upload.php"),
              "wininet error # 12007 : (Service Name Not Resolved)");
}

// A server that plays `script` to the one upload request; the request fails
// with `failure` (or `alsoFailure`, where the system may report either).
struct ServerFailure {
    // Becomes the last part of the test's name, so it may hold just letters, digits and
    // underscores and must differ from the other cases.
    const char* name;
    LoopbackServer::Script script;
    const char* failure;
    const char* alsoFailure = nullptr;
    const char* skipUnderWine = nullptr;  // why, where Wine differs
};
// GoogleTest finds this by its name and prints the case by its label instead of as raw bytes.
void PrintTo(const ServerFailure& c, std::ostream* out) { *out << c.name; }

class ServerFails : public ::testing::TestWithParam<ServerFailure> {};

TEST_P(ServerFails, WithItsMessage) {
    const ServerFailure& c = GetParam();
    if (c.skipUnderWine && test::RunningUnderWine()) GTEST_SKIP() << c.skipUnderWine;
    const std::string message = FailureOf(c.script);
    if (c.alsoFailure) {
        EXPECT_TRUE(message == c.failure || message == c.alsoFailure) << message;
    } else {
        EXPECT_EQ(message, c.failure);
    }
}

// 67108865 bytes, one more than 64 MiB: the smallest excess, so that a limit set even one byte too
// high shows.
const std::size_t kAboveTheLimit = 64u * 1024u * 1024u + 1;

INSTANTIATE_TEST_SUITE_P(
    TIEHTTPFailure, ServerFails,
    ::testing::Values(
        ServerFailure{"ResetInTheMiddleOfTheReply",
                      [](ServerConnection& c, const Request&) {
                          c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nOK and then some");
                          // The pause gives the client time to take in the head and the 16 bytes
                          // sent so far. A reset straight after the send could discard them, and
                          // the failure would no longer fall in the middle of a reply.
                          c.Pause(200);
                          c.Reset();
                      },
                      "wininet error # 12031 : (Connection Reset)", "wininet error # 12030 : (Connection Aborted)"},
        ServerFailure{"ReplyCutShortOfItsLength",
                      [](ServerConnection& c, const Request&) {
                          // Two of the 1000 promised bytes are sent before the script ends. The
                          // short body must fail the request, not pass as the reply OK.
                          c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nOK");
                      },
                      "wininet error # 12030 : (Connection Aborted)"},
        ServerFailure{"ReplyThatIsNoHttp",
                      [](ServerConnection& c, const Request&) { c.Send("SSH-2.0-OpenSSH_9.2\r\n"); },
                      "wininet error # 12152 : (Invalid HTTP Server Response)", nullptr,
                      "Wine's WinINet takes a reply that is no HTTP as an HTTP/0.9 body under a made-up status "
                      "line \"HTTP/1.0 200 OK\", and reports no failure"},
        ServerFailure{"NoReplyAtAll", [](ServerConnection&, const Request&) {},
                      "wininet error # 12152 : (Invalid HTTP Server Response)"},
        ServerFailure{"BodyAboveTheLimitIsAnUnusableReply",
                      [](ServerConnection& c, const Request&) {
                          const std::size_t size = kAboveTheLimit;
                          // The length in the header already tells the client that the body is too
                          // large, so it may hang up early; a failed Send therefore ends the
                          // script quietly.
                          if (!c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n"))
                              return;
                          const std::string block(1 << 20, 'x');
                          for (std::size_t sent = 0; sent < size; sent += block.size()) {
                              if (!c.Send(block.substr(0, std::min(block.size(), size - sent)))) return;
                          }
                      },
                      "wininet error # 12152 : (Invalid HTTP Server Response)"},
        ServerFailure{"DecodedTextAboveTheLimitIsAnUnusableReply",
                      [](ServerConnection& c, const Request& request) {
                          // Small on the wire: the zeros shrink under gzip, so it is the decoded
                          // size that meets the limit, not the received size.
                          LoopbackServer::Reply(test::GzipMember(std::string(kAboveTheLimit, '\0')))(c, request);
                      },
                      "wininet error # 12152 : (Invalid HTTP Server Response)"},
        ServerFailure{"RedirectToAnotherSchemeIsRefused",
                      [](ServerConnection& c, const Request&) {
                          c.Send("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
                      },
                      "wininet error # 12006 : (Unrecognized Scheme)"},
        ServerFailure{"ProxyThatAsksForCredentials",
                      [](ServerConnection& c, const Request&) {
                          c.Send("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                 "Proxy-Authenticate: Basic realm=\"proxy\"\r\nContent-Type: text/html\r\n"
                                 "Content-Length: 28\r\n\r\n<html>Access denied.</html>\n");
                      },
                      "tiehttp error: the proxy asks for credentials (407 Proxy Authentication Required), which "
                      "vask does not send"},
        ServerFailure{"EndlessRedirects",
                      [](ServerConnection& c, const Request&) {
                          // The script answers /again with the same redirect, so the chain has no
                          // end of its own and the client's bound on hops must stop it.
                          c.Send("HTTP/1.1 307 Temporary Redirect\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
                      },
                      "wininet error # 12156 : (Redirect Failed)"}),
    [](const ::testing::TestParamInfo<ServerFailure>& info) { return std::string(info.param.name); });

// Replies shaped to exhaust memory once decoded. Each either fails as an
// unusable reply or comes through whole, and the client never holds more
// than the body's limit twice, besides what came over the wire (held by the
// server and the client): the most this program held at once during the
// request, through operator new, is measured (bench/run-hostile-replies
// measures the whole process).
TEST(TIEHTTPFailure, HostileRepliesStayWithinTheMemoryLimit) {
    const std::size_t cap = 64u * 1024u * 1024u;
    const std::string unusable = "wininet error # 12152 : (Invalid HTTP Server Response)";
    struct Case {
        const char* what;
        std::string body;
        std::string failure;      // "" when the reply comes through
        // Zero leaves the line count unchecked, as for the nested gzip, whose remaining layers are
        // binary and break into lines at chance bytes.
        std::size_t lines = 0;    // then: how many lines it gives
    };
    // The text itself isn't above 64 MiB. What can't be held is its lines: one per byte, each
    // needing a string object many times larger than that byte.
    const std::string gzippedLineFeeds = test::GzipMember(std::string(cap, '\n'));
    const std::string gzippedHalfLine = test::GzipMember(std::string(cap / 2, 'x'));
    const Case cases[] = {
        {"a small gzip reply of 64 MiB of line feeds", gzippedLineFeeds, unusable},
        {"one line of 64 MiB", test::GzipMember(std::string(cap, 'x')), unusable},
        {"one line of 32 MiB", gzippedHalfLine, "", 1},
        {"one line of 16 MiB in UTF-16 (24 MiB in UTF-8)", test::GzipMember(std::string(cap / 4, 'x')), "", 1},
        {"gzip of gzip: one layer is decoded", test::GzipMember(gzippedLineFeeds), "", 0},
        {"gzip nested eight deep", [&] {
             // Seven more layers around the one already there make eight. One is taken off, and
             // the seven left are the reply.
             std::string body = gzippedLineFeeds;
             for (int i = 0; i < 7; ++i) body = test::GzipMember(body);
             return body;
         }(), "", 0},
        {"many small gzip members", [] {
             std::string body;
             // Each member holds one line, so 100000 members, 300000 decoded bytes, must give
             // 100000 lines; stopping after the first would give one.
             const std::string member = test::GzipMember("OK\n");
             for (int i = 0; i < 100000; ++i) body += member;
             return body;
         }(), "", 100000},
    };
    for (const Case& c : cases) {
        // The label of the case picks the charset, so renaming that case changes what is tested.
        // Its 16 MiB of x read as 8 Mi units of 7878 hex, each three bytes in UTF-8, hence 24 MiB.
        const bool utf16 = std::string(c.what).find("UTF-16") != std::string::npos;
        LoopbackServer server(
            LoopbackServer::Reply(c.body, {utf16 ? "Content-Type: text/plain; charset=utf-16" : "Content-Type: text/plain"}));
        TIEHTTP client;
        test::MakeUploadClient(client);
        client.SetTimeout(60);
        client.AddFormField("cmd", "start");
        // Taken after the server and the client are set up, so that their memory is the base line
        // and not part of the request's share. The peak is reset next, or the building of the
        // bodies above would count.
        const std::size_t before = test::AllocatedBytes();
        test::ResetAllocationPeak();
        EXPECT_EQ(ErrorOf([&] { client.Execute(server.Url("/vask/upload.php")); }), c.failure) << c.what;
        const std::size_t taken = test::AllocationPeak() - before;
        // The terms are twice the body's limit, room for four copies of the wire bytes, as server
        // and client share this process, and 4 MiB of slack. A body of 100 KiB on the wire may
        // thus take 132 MiB and 400 KiB.
        const std::size_t bound = 2 * cap + 4 * c.body.size() + 4 * 1024 * 1024;
        EXPECT_LE(taken, bound) << c.what;
        if (c.failure.empty() && c.lines > 0) {
            EXPECT_EQ(client.ResponseLines().size(), c.lines) << c.what;
        }
        if (!c.failure.empty()) {
            EXPECT_TRUE(client.ResponseLines().empty()) << c.what;
        }
    }
}

TEST(TIEHTTPFailure, OnlyHttpAndHttpsAreSpoken) {
    LoopbackServer server(LoopbackServer::Reply("OK"));
    const std::string port = std::to_string(server.Port());
    // Three of these addresses name the port of the running server, so a client that tried the
    // scheme after all would find someone listening; no request may show up there.
    for (const std::string& url : std::vector<std::string>{"ftp://127.0.0.1:" + port + "/x", "file:///etc/passwd", "gopher://127.0.0.1:" + port,
                                  "dict://127.0.0.1:" + port + "/d", "vask://imgserver/open"}) {
        EXPECT_EQ(FailureOf(url), "wininet error # 12006 : (Unrecognized Scheme)") << url;
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST(TIEHTTPFailure, AddressThatCannotBeSplit) {
    // In turn: no host, a port above 65535, and a space in the path.
    for (const char* url : {"http://", "http://127.0.0.1:99999/x", "http://host/a b"}) {
        EXPECT_EQ(FailureOf(url), "tiehttp error: tiehttp: Invalid URL. Error - 12005 = ") << url;
    }
}

TEST(TIEHTTPFailure, FormsThatAreNotSent) {
    LoopbackServer server(LoopbackServer::Reply("OK"));
    const std::string url = server.Url("/vask/upload.php");

    TIEHTTP empty;
    test::MakeUploadClient(empty);
    // Upload mode alone isn't enough: a multipart body needs at least one field, and the refusal
    // comes before a request reaches the server.
    EXPECT_EQ(ErrorOf([&] { empty.Execute(url); }), "tiehttp error: multipart error: no variables to post");

    TIEHTTP plain;
    plain.AddFormField("cmd", "start");
    EXPECT_EQ(ErrorOf([&] { plain.Execute(url); }), "tiehttp error: tiehttp not in multipart mode");
    plain.SetRequestMethod("POST");
    // The path names no existing file. The message still speaks of the mode, so the mode is
    // checked before the file matters, and a POST method alone doesn't switch it on.
    plain.AddFormFile("file", "no such file is read outside multipart mode");
    EXPECT_EQ(ErrorOf([&] { plain.Execute(url); }), "tiehttp error: tiehttp not in multipart mode");
    EXPECT_TRUE(server.Requests().empty());

    // The refusal went with that request.
    plain.Execute(url);
    EXPECT_EQ(plain.ResponseLines(), std::vector<std::string>{"OK"});
}

// A tunnel the proxy refuses until it has credentials: the client sends
// none, and says why in one line. Linux programs take the proxy from the
// environment; the Windows build takes the user's Internet Settings.
TEST(TIEHTTPFailure, TunnelThatTheProxyRefusesWithoutCredentials) {
    if (test::RunningUnderWine()) GTEST_SKIP() << "the proxy of WinINet is the user's Internet Settings";
    LoopbackServer proxy([](ServerConnection& c, const Request&) {
        c.Send("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy\"\r\n"
               "Content-Length: 0\r\n\r\n");
    });
    const test::ScopedEnvironment viaProxy("https_proxy", proxy.Url(""));
    // A no_proxy inherited from the surrounding environment could lead the request past the proxy,
    // so the test sets its own.
    const test::ScopedEnvironment bypassNothing("no_proxy", "");
    EXPECT_EQ(FailureOf("https://archive.vask-test.invalid/vask/upload.php"),
              "tiehttp error: the proxy asks for credentials (407 Proxy Authentication Required), which vask does "
              "not send");
    ASSERT_FALSE(proxy.Requests().empty());
    EXPECT_EQ(proxy.Requests().at(0).RequestLine().rfind("CONNECT archive.vask-test.invalid:443 HTTP/1.", 0), 0u)
        << proxy.Requests().at(0).RequestLine();
}

TEST(TIEHTTPFailure, ClientServesAgainAfterAFailure) {
    LoopbackServer server(LoopbackServer::Reply("OK"));
    TIEHTTP client;
    EXPECT_EQ(FailureOf("http://vask-test-server.invalid/x", &client),
              "wininet error # 12007 : (Service Name Not Resolved)");
    // The failed request carried cmd=start. Its form must be gone by now, so the body that arrives
    // next holds the new field without the word start.
    client.AddFormField("cmd", "more");
    client.Execute(server.Url("/vask/upload.php"));
    EXPECT_EQ(client.ResponseLines(), std::vector<std::string>{"OK"});
    EXPECT_EQ(server.Requests().at(0).body.find("start"), std::string::npos);
}

}  // namespace
}  // namespace vask
