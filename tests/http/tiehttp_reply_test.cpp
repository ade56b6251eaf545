// How replies become ResponseLines.
#include <gtest/gtest.h>

#include "http/tiehttp.h"
#include "platform/text.h"
#include "support/compression.h"
#include "support/http_client_checks.h"
#include "support/loopback_server.h"

namespace vask {
namespace {

using test::ErrorOf;
using test::LoopbackServer;
using test::ServerConnection;
using Lines = std::vector<std::string>;

// One upload request against a server that plays `script`; its lines.
Lines LinesFor(const LoopbackServer::Script& script, const std::string& path = "/vask/upload.php") {
    // The limit of 10 s bounds a case whose reply never completes. The one form field is needed
    // because a multipart request without fields fails before anything is sent.
    LoopbackServer server(script);
    TIEHTTP client;
    test::MakeUploadClient(client);
    client.SetTimeout(10);
    client.AddFormField("cmd", "start");
    client.Execute(server.Url(path));
    return client.ResponseLines();
}

TEST(TIEHTTPReply, BodiesBecomeLines) {
    struct Case {
        std::string body;
        Lines lines;
    };
    // A line end closes a line without opening another, so "OK\r\n" gives one line, while a
    // leading line end gives an empty first line. CR LF counts once, and a lone CR or LF splits
    // too. The explicit length 7 carries the NUL and the four bytes behind it into the body; the
    // text ends at the NUL, which leaves "OK".
    const Case cases[] = {
        {"OK", {"OK"}},
        {"OK\r\n", {"OK"}},
        {"OK\n", {"OK"}},
        {"\r\nOK", {"", "OK"}},
        {std::string("OK\0\r\nEND", 7), {"OK"}},
        {"END\r\nsecond\rthird\nfourth", {"END", "second", "third", "fourth"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(LinesFor(LoopbackServer::Reply(c.body)), c.lines) << c.body;
}

TEST(TIEHTTPReply, AnyStatusIsAReply) {
    EXPECT_EQ(LinesFor(LoopbackServer::Reply("Internal error", {}, "HTTP/1.1 500 Internal Server Error")),
              Lines{"Internal error"});
    EXPECT_EQ(LinesFor(LoopbackServer::Reply("Not here\r\n", {}, "HTTP/1.0 404 Not Found")), Lines{"Not here"});
}

TEST(TIEHTTPReply, ReplyEndedByClosingTheConnection) {
    // With no Content-Length, the close of the connection is the one mark of the body's end.
    EXPECT_EQ(LinesFor([](ServerConnection& c, const test::CapturedRequest&) {
                  c.Send("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nOK\r\n");
              }),
              Lines{"OK"});
}

TEST(TIEHTTPReply, GzipBodiesAreDecodedByTheirHead) {
    using test::GzipMember;
    const std::vector<std::string> gzipHeader{"Content-Encoding: gzip"};
    // The Content-Encoding line and the address make no difference: the same kind of body is
    // decoded with the line, without it, and for other paths.
    EXPECT_EQ(LinesFor(LoopbackServer::Reply(GzipMember("OK\r\n"), gzipHeader)), Lines{"OK"});
    EXPECT_EQ(LinesFor(LoopbackServer::Reply(GzipMember("OK\r\n"))), Lines{"OK"});
    EXPECT_EQ(LinesFor(LoopbackServer::Reply(GzipMember("END"), gzipHeader), "/vask/Upload.ASP"), Lines{"END"});
    EXPECT_EQ(LinesFor(LoopbackServer::Reply(test::GzipHeadThenZlib("OK"))), Lines{"OK"});
    EXPECT_EQ(LinesFor(LoopbackServer::Reply(test::GzipHeadThenZlib("OK")), "/upload.aspx"), Lines{"OK"});
    // Decoding goes on past the end of the first member, so "O" and "K" join into one line.
    EXPECT_EQ(LinesFor(LoopbackServer::Reply(GzipMember("O") + GzipMember("K"))), Lines{"OK"});
}

TEST(TIEHTTPReply, OtherCompressedBodiesAreTakenAsReceived) {
    const Lines withTime = LinesFor(LoopbackServer::Reply(test::GzipMember("OK", 1700000000), {"Content-Encoding: gzip"}));
    ASSERT_FALSE(withTime.empty());
    EXPECT_NE(withTime, Lines{"OK"});
    // The gzip magic starts with 0x1f, so finding it in the text shows that the body was not
    // decoded.
    EXPECT_EQ(withTime[0].substr(0, 1), "\x1f");
    const Lines deflated = LinesFor(LoopbackServer::Reply(test::RawDeflate("OK"), {"Content-Encoding: deflate"}));
    EXPECT_NE(deflated, Lines{"OK"});
}

TEST(TIEHTTPReply, DamagedGzipGivesNoLines) {
    const std::string gzip = test::GzipMember("OK\r\n");
    // A gzip member ends in a CRC and a length of four bytes each. Cutting three bytes damages the
    // length alone, yet the fully present "OK" is dropped too.
    EXPECT_EQ(LinesFor(LoopbackServer::Reply(gzip.substr(0, gzip.size() - 3))), Lines{});
}

TEST(TIEHTTPReply, Charsets) {
    // The two bytes C3 B1 are U+00F1 in UTF-8. Lower-case "utf-8" decodes them to that one
    // character, while "UTF-8" in capitals gives one character per byte, as a missing charset
    // does.
    const std::string word = "a\xC3\xB1o";
    EXPECT_EQ(LinesFor(LoopbackServer::Reply(word, {"Content-Type: text/plain; charset=utf-8"})),
              Lines{UnicodeToNative(U"a\u00F1o")});
    EXPECT_EQ(LinesFor(LoopbackServer::Reply(word, {"Content-Type: text/plain; charset=UTF-8"})),
              Lines{UnicodeToNative(U"a\u00C3\u00B1o")});
    EXPECT_EQ(LinesFor(LoopbackServer::Reply("OK\xF1", {"Content-Type: text/plain"})),
              Lines{UnicodeToNative(U"OK\u00F1")});
    // These 18 bytes are nine little-endian UTF-16 units; the NUL unit after "END" ends the text
    // before the X.
    EXPECT_EQ(LinesFor(LoopbackServer::Reply(std::string("O\0K\0\r\0\n\0E\0N\0D\0\0\0X\0", 18),
                                             {"Content-Type: text/plain; charset=utf-16"})),
              (Lines{"OK", "END"}));
}

TEST(TIEHTTPReply, LargeBodyArrivesWhole) {
    std::string body;
    for (int i = 0; i < 30000; ++i) body += "line " + std::to_string(i) + "\r\n";
    const Lines lines = LinesFor(LoopbackServer::Reply(body));
    ASSERT_EQ(lines.size(), 30000u);
    EXPECT_EQ(lines.back(), "line 29999");
}

TEST(TIEHTTPReply, CookiesAreKeptForLaterClients) {
    LoopbackServer server([](ServerConnection& c, const test::CapturedRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nSet-Cookie: session=abc123; Path=/cookies\r\nContent-Length: 2\r\n\r\nOK");
    });
    {
        // The first client is destroyed before the second exists, so the cookie must outlive the
        // object that received it. The path /cookies keeps it away from requests to other paths.
        TIEHTTP first;
        test::MakeUploadClient(first);
        first.AddFormField("cmd", "start");
        first.Execute(server.Url("/cookies/upload.php"));
        EXPECT_EQ(first.CookieLines(), Lines{"session=abc123; Path=/cookies"});
    }
    TIEHTTP second;
    test::MakeUploadClient(second);
    second.AddFormField("cmd", "save");
    second.Execute(server.Url("/cookies/upload.php"));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("Cookie"), "");
    EXPECT_EQ(requests[1].Header("Cookie"), "session=abc123");
}

}  // namespace
}  // namespace vask
