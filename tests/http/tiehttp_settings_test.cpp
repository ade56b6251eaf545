/*
 * Checks the client's settings and the errors it raises before any request goes out, so no server
 * is needed. Method, multipart mode and content type are linked: the content type follows from the
 * other two and changes with either. The failure cases go through the form, which an Execute uses
 * up even when it fails. They end with a second Execute whose "no variables to post" error proves
 * that the form is empty.
 */
#include <gtest/gtest.h>

#include "http/tiehttp.h"
#include "support/http_client_checks.h"
#include "support/temp_dir.h"

namespace vask {
namespace {

using test::ErrorOf;

const std::string kMultipartType = "multipart/form-data; boundary=-----------------------------7cf87224d2020a";

TEST(TIEHTTPSettings, Defaults) {
    TIEHTTP client;
    EXPECT_EQ(client.URL(), "");
    EXPECT_EQ(client.RequestMethod(), "GET");
    EXPECT_FALSE(client.MultipartPOST());
    EXPECT_EQ(client.Timeout(), 90);
    EXPECT_EQ(client.UserAgent(), "tiehttp");
    EXPECT_EQ(client.ExtraHeaderLines(), std::vector<std::string>{"Accept-Encoding: gzip, deflate"});
    EXPECT_EQ(client.ContentType(), "");
    EXPECT_EQ(client.PostStr(), "");
    EXPECT_FALSE(client.Busy());
    EXPECT_TRUE(client.ResponseLines().empty());
}

TEST(TIEHTTPSettings, MethodIsUpperCasedAndLimitedToGetAndPost) {
    TIEHTTP client;
    client.SetRequestMethod("post");
    EXPECT_EQ(client.RequestMethod(), "POST");
    EXPECT_EQ(client.ContentType(), "application/x-www-form-urlencoded");
    client.SetRequestMethod("Get");
    EXPECT_EQ(client.RequestMethod(), "GET");
    EXPECT_EQ(client.ContentType(), "");
    // Upper-casing is the one correction made: "POST " with its trailing space is refused, not
    // trimmed. A refused value leaves the former method in force.
    for (const char* method : {"PUT", "delete", "", "POST ", "HEAD"}) {
        EXPECT_EQ(ErrorOf([&] { client.SetRequestMethod(method); }), "Unsupported method. Allowed methods: GET, POST")
            << method;
        EXPECT_EQ(client.RequestMethod(), "GET");
    }
}

TEST(TIEHTTPSettings, MultipartModeSetsPostAndItsContentType) {
    TIEHTTP client;
    client.SetMultipartPOST(true);
    EXPECT_EQ(client.RequestMethod(), "POST");
    EXPECT_EQ(client.ContentType(), kMultipartType);
    // Leaving multipart mode doesn't bring back GET; the method stays POST with the plain form
    // type.
    client.SetMultipartPOST(false);
    EXPECT_EQ(client.RequestMethod(), "POST");
    EXPECT_EQ(client.ContentType(), "application/x-www-form-urlencoded");
    client.SetMultipartPOST(true);
    // GET hides the content type but leaves multipart mode on, so the return to POST brings the
    // multipart type back.
    client.SetRequestMethod("GET");
    EXPECT_EQ(client.ContentType(), "");
    client.SetRequestMethod("POST");
    EXPECT_EQ(client.ContentType(), kMultipartType);
}

TEST(TIEHTTPSettings, TimeoutIsKept) {
    TIEHTTP client;
    client.SetTimeout(20000);
    EXPECT_EQ(client.Timeout(), 20000);
    // Negative values are stored as given, neither clamped nor refused.
    client.SetTimeout(-5);
    EXPECT_EQ(client.Timeout(), -5);
}

TEST(TIEHTTPSettings, EmptyAddressFailsWithoutRequest) {
    TIEHTTP client;
    test::MakeUploadClient(client);
    client.AddFormField("cmd", "start");
    EXPECT_EQ(ErrorOf([&] { client.Execute(""); }), "TIEHTTP: no url in execute method");
    EXPECT_FALSE(client.Busy());
    // The form went with the failed request.
    EXPECT_EQ(ErrorOf([&] { client.Execute("http://127.0.0.1:9/x"); }),
              "tiehttp error: multipart error: no variables to post");
}

TEST(TIEHTTPSettings, UnreadableFileIsAnErrorNamingTheFile) {
    test::TempDir dir;
    const std::string missing = (dir.Path() / "missing.TMP").string();
    TIEHTTP client;
    test::MakeUploadClient(client);
    // The error must come from AddFormFile itself, not from a later Execute. The handler for
    // TIEHTTPError stands first because handlers are tried in order.
    try {
        client.AddFormFile("file", missing);
        FAIL() << "no error";
    } catch (const TIEHTTPError&) {
        FAIL() << "a file error is no request error";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(missing), std::string::npos) << message;
        EXPECT_NE(message.find("Cannot open file"), std::string::npos) << message;
    }
    // The failed call must leave no half-made part behind, or this would try to connect and report
    // another error.
    EXPECT_EQ(ErrorOf([&] { client.Execute("http://127.0.0.1:9/x"); }),
              "tiehttp error: multipart error: no variables to post");
}

}  // namespace
}  // namespace vask
