// The request as the server receives it, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "http/tiehttp.h"
#include "platform/text.h"
#include "support/http_client_checks.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/wine_probe.h"

namespace vask {
namespace {

using test::CapturedRequest;
using test::LoopbackServer;

// A delimiter line is "--" plus the boundary, hence 31 dashes here against 29 in the Content-Type
// value. With its line end it has 47 bytes; the closing line has 49 because of the two dashes at
// its end.
const std::string D = "-------------------------------7cf87224d2020a\r\n";
const std::string kClosing = "-------------------------------7cf87224d2020a--\r\n";
const std::string kMultipartType = "multipart/form-data; boundary=-----------------------------7cf87224d2020a";

// The content runs through 0 to 255 again and again, so NUL, CR and LF all occur in it and any
// conversion on the way would show.
std::string EveryByteValue(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 256);
    return bytes;
}

// Header order is left open by comparing sorted copies. A line sent twice still shows, because
// sorting keeps duplicates.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The request's header lines. Wine's WinINet adds "Cache-Control: no-cache"
// for the flag that keeps replies out of its cache, and nothing takes it off;
// under Wine that one line is left out of the comparison.
std::vector<std::string> HeaderLinesOf(const CapturedRequest& request) {
    std::vector<std::string> lines = request.HeaderLines();
    if (test::RunningUnderWine())
        lines.erase(std::remove(lines.begin(), lines.end(), "Cache-Control: no-cache"), lines.end());
    return lines;
}

// Members are destroyed in reverse order, so the client goes first and the server it talks to goes
// last.
class TIEHTTPRequest : public ::testing::Test {
protected:
    LoopbackServer server{LoopbackServer::Reply("OK")};
    test::TempDir dir;
    TIEHTTP client;

    void SetUp() override { test::MakeUploadClient(client); }

    // The port differs from the default for http, so it has to appear in the Host line.
    std::string HostLine() const { return "Host: 127.0.0.1:" + std::to_string(server.Port()); }

    // Returns the single request of a test. ASSERT_EQ can't be used in a function that returns a
    // value, so a wrong count is recorded with EXPECT_EQ, and an empty request stands in where
    // back() would have no element.
    CapturedRequest Only() const {
        const auto requests = server.Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? CapturedRequest{} : requests.back();
    }
};

TEST_F(TIEHTTPRequest, FirstChunkRequestByteForByte) {
    const std::string chunk = EveryByteValue(65536);
    const std::string path = dir.Write("3F2A.TMP", chunk);
    client.AddFormField("cmd", "start");
    client.AddFormField("filename", "rec01.mp3");
    client.AddFormFile("file", path);
    client.Execute(server.Url("/vask/upload.php"));
    EXPECT_EQ(client.ResponseLines(), std::vector<std::string>{"OK"});

    const CapturedRequest request = Only();
    EXPECT_EQ(request.RequestLine(), "POST /vask/upload.php HTTP/1.0");
    // The length is 65536 bytes of file plus 410 around it: three delimiter lines (141), the
    // closing line (49), the cmd part (53), the filename part (62), the header of the file part
    // (103) and the line end after the content (2).
    EXPECT_EQ(Sorted(HeaderLinesOf(request)),
              Sorted({"Content-Type: " + kMultipartType, "Accept-Encoding: gzip, deflate", "User-Agent: tiehttp",
                      HostLine(), "Content-Length: 65946"}));
    // The file part carries the bare name 3F2A.TMP, although the client was given the full path.
    const std::string expected = D + "Content-Disposition: form-data; name=\"cmd\"\r\n\r\nstart\r\n" + D +
                                 "Content-Disposition: form-data; name=\"filename\"\r\n\r\nrec01.mp3\r\n" + D +
                                 "Content-Disposition: form-data; name=\"file\"; filename=\"3F2A.TMP\"\r\n"
                                 "Content-Transfer-Encoding: binary\r\n\r\n" +
                                 chunk + "\r\n" + kClosing;
    EXPECT_EQ(request.body.size(), 65946u);
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two 64 KB binary strings; the
    // size check before it gives the readable hint.
    EXPECT_TRUE(request.body == expected);
    // The raw bytes must be used up by head, blank line and body, so nothing may follow the
    // closing line.
    EXPECT_EQ(request.raw, request.head + "\r\n" + request.body);
}

TEST_F(TIEHTTPRequest, SaveRequest) {
    client.AddFormField("filename", "rec01.mp3");
    client.AddFormField("cmd", "save");
    client.AddFormField("userid", "reader7");
    client.Execute(server.Url("/vask/upload.php"));
    const CapturedRequest request = Only();
    EXPECT_EQ(request.RequestLine(), "POST /vask/upload.php HTTP/1.0");
    // Three delimiter lines (141), the parts for filename (62), cmd (52) and userid (58), and the
    // closing line (49) make 362.
    EXPECT_EQ(request.Header("Content-Length"), "362");
    EXPECT_EQ(request.body, D + "Content-Disposition: form-data; name=\"filename\"\r\n\r\nrec01.mp3\r\n" + D +
                                "Content-Disposition: form-data; name=\"cmd\"\r\n\r\nsave\r\n" + D +
                                "Content-Disposition: form-data; name=\"userid\"\r\n\r\nreader7\r\n" + kClosing);
}

TEST_F(TIEHTTPRequest, FieldsComeFirstAndReplaceInPlace) {
    const std::string path = dir.Write("A1.TMP", "data");
    // The file is added first but goes out last. The second "cmd" overwrites the value at the
    // first one's position, ahead of "filename", while "Cmd" becomes a field of its own because
    // names are compared with case.
    client.AddFormFile("file", path);
    client.AddFormField("cmd", "start");
    client.AddFormField("filename", "x.mp3");
    client.AddFormField("cmd", "more");
    client.AddFormField("Cmd", "other");
    client.Execute(server.Url("/vask/upload.php"));
    EXPECT_EQ(Only().body, D + "Content-Disposition: form-data; name=\"cmd\"\r\n\r\nmore\r\n" + D +
                               "Content-Disposition: form-data; name=\"filename\"\r\n\r\nx.mp3\r\n" + D +
                               "Content-Disposition: form-data; name=\"Cmd\"\r\n\r\nother\r\n" + D +
                               "Content-Disposition: form-data; name=\"file\"; filename=\"A1.TMP\"\r\n"
                               "Content-Transfer-Encoding: binary\r\n\r\ndata\r\n" +
                               kClosing);
}

TEST_F(TIEHTTPRequest, FieldValuesGoOutAsUtf8) {
    client.AddFormField("userid", UnicodeToNative(U"a\u00F1o"));
    client.Execute(server.Url("/vask/upload.php"));
    // The search runs from the blank line before the value to the line end after it, so extra
    // bytes on either side would fail. U+00F1 has to arrive as C3 B1.
    EXPECT_NE(Only().body.find("\r\n\r\n\x61\xC3\xB1\x6F\r\n"), std::string::npos);
}

TEST_F(TIEHTTPRequest, FileIsTakenAsItWasWhenAdded) {
    const std::string path = dir.Write("B2.TMP", "first");
    client.AddFormFile("file", path);
    // The file changes between AddFormFile and Execute. The body must still hold the old content,
    // so the file has to be read when it is added.
    dir.Write("B2.TMP", "second, longer");
    client.Execute(server.Url("/vask/upload.php"));
    const std::string body = Only().body;
    EXPECT_NE(body.find("\r\n\r\nfirst\r\n"), std::string::npos);
    EXPECT_EQ(body.find("second"), std::string::npos);
}

TEST_F(TIEHTTPRequest, FileOfAnySizeGoesOutWhole) {
    // Covers an empty file, a single byte, and sizes one past 4096 and 65536, where reading in
    // blocks would leave a last block of one byte.
    for (const std::size_t size : {0u, 1u, 4097u, 65537u}) {
        const std::string content = EveryByteValue(size);
        client.AddFormFile("file", dir.Write("D4.TMP", content));
        client.Execute(server.Url("/vask/upload.php"));
        const std::string part = "filename=\"D4.TMP\"\r\nContent-Transfer-Encoding: binary\r\n\r\n" + content +
                                 "\r\n" + kClosing;
        const std::string body = server.Requests().back().body;
        // The size test comes first because the subtraction would wrap around for a body shorter
        // than the expected tail.
        EXPECT_TRUE(body.size() >= part.size() && body.compare(body.size() - part.size(), part.size(), part) == 0)
            << size;
    }
}

TEST_F(TIEHTTPRequest, FourthRequestCarriesEachHeaderLineOnce) {
    const std::string path = dir.Write("C3.TMP", EveryByteValue(1000));
    for (int i = 0; i < 4; ++i) {
        // "begin" and "more!" have the same length, so Content-Length is equal in all four
        // requests and whole header lines can be compared.
        client.AddFormField("cmd", i == 0 ? "begin" : "more!");
        client.AddFormFile("file", path);
        client.Execute(server.Url("/vask/upload.php"));
        EXPECT_EQ(client.ResponseLines(), std::vector<std::string>{"OK"});
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    // No filter for Wine is needed here, since an added line would stand on both sides. The count
    // below does need it: the five lines are Content-Type, Accept-Encoding, User-Agent, Host and
    // Content-Length.
    EXPECT_EQ(Sorted(requests[3].HeaderLines()), Sorted(requests[0].HeaderLines()));
    EXPECT_EQ(HeaderLinesOf(requests[3]).size(), 5u);
    EXPECT_EQ(requests[3].body.find("begin"), std::string::npos);
}

TEST_F(TIEHTTPRequest, EveryExecuteEmptiesTheForm) {
    client.AddFormField("cmd", "start");
    client.Execute(server.Url("/vask/upload.php"));
    // The first Execute used up the field, so the second has nothing to post. It fails before
    // sending, and the lines of the earlier reply are gone as well.
    EXPECT_EQ(test::ErrorOf([&] { client.Execute(server.Url("/vask/upload.php")); }),
              "tiehttp error: multipart error: no variables to post");
    EXPECT_TRUE(client.ResponseLines().empty());
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(TIEHTTPRequest, QueryOfAMultipartAddressBecomesFields) {
    client.AddFormField("cmd", "start");
    // The query leaves the request line and is merged into the form by the same rule as
    // AddFormField: cmd=more replaces "start" in its place, and rec=778 is appended behind it.
    client.Execute(server.Url("/vask/upload.php?rec=778&cmd=more"));
    const CapturedRequest request = Only();
    EXPECT_EQ(request.RequestLine(), "POST /vask/upload.php HTTP/1.0");
    EXPECT_EQ(request.body, D + "Content-Disposition: form-data; name=\"cmd\"\r\n\r\nmore\r\n" + D +
                                "Content-Disposition: form-data; name=\"rec\"\r\n\r\n778\r\n" + kClosing);
    // A query item without "=" can't become a field, so the call fails and the server still counts
    // one request.
    EXPECT_EQ(test::ErrorOf([&] { client.Execute(server.Url("/vask/upload.php?novalue")); }),
              "tiehttp error: could not convert novalue to multipart");
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(TIEHTTPRequest, GetSendsNoBodyAndNoContentType) {
    // A fresh client is used because the fixture's is already set up for uploads. With GET the
    // query stays in the address and isn't turned into fields.
    TIEHTTP getter;
    getter.Execute(server.Url("/vask/filelistprovider.php?rec=778&uid=4.7.19"));
    EXPECT_EQ(getter.ResponseLines(), std::vector<std::string>{"OK"});
    const CapturedRequest request = Only();
    EXPECT_EQ(request.RequestLine(), "GET /vask/filelistprovider.php?rec=778&uid=4.7.19 HTTP/1.0");
    EXPECT_EQ(Sorted(request.HeaderLines()),
              Sorted({"Accept-Encoding: gzip, deflate", "User-Agent: tiehttp", HostLine()}));
    EXPECT_EQ(request.body, "");
}

TEST_F(TIEHTTPRequest, PlainPostSendsItsText) {
    TIEHTTP poster;
    poster.SetRequestMethod("POST");
    poster.SetPostStr("a=1&b=2");
    poster.Execute(server.Url("/form"));
    const CapturedRequest request = Only();
    EXPECT_EQ(request.RequestLine(), "POST /form HTTP/1.0");
    // No content type was set by hand; choosing POST outside multipart mode brings this one.
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.body, "a=1&b=2");
}

TEST_F(TIEHTTPRequest, AddressWithoutSchemeIsHttp) {
    client.AddFormField("cmd", "start");
    const std::string address = "127.0.0.1:" + std::to_string(server.Port()) + "/vask/upload.php";
    client.Execute(address);
    EXPECT_EQ(client.URL(), "http://" + address);
    EXPECT_EQ(Only().RequestLine(), "POST /vask/upload.php HTTP/1.0");
}

}  // namespace
}  // namespace vask
