#include <gtest/gtest.h>

#include <string>

#include "http/http_errors.h"
#include "http/redirect.h"
#include "http/request_address.h"

namespace vask {
namespace {

TEST(Redirect, WhichRepliesRedirect) {
    const struct {
        const char* head;
        int status;  // 0: no redirect
        const char* location;
    } cases[] = {
        {"HTTP/1.1 302 Found\r\nLocation: /b\r\n", 302, "/b"},
        {"HTTP/1.0 307 Temporary Redirect\r\ncontent-type: x\r\nLOCATION:  http://h/x \r\n", 307, "http://h/x"},
        {"HTTP/1.1 301 Moved\r\nLocation: /b\r\n", 301, "/b"},
        {"HTTP/1.1 303 See Other\r\nLocation: /b\r\n", 303, "/b"},
        {"HTTP/1.1 308 Permanent Redirect\r\nLocation: /b\r\n", 308, "/b"},
        {"HTTP/1.1 300 Multiple Choices\r\nLocation: /b\r\n", 0, ""},
        {"HTTP/1.1 304 Not Modified\r\nLocation: /b\r\n", 0, ""},
        {"HTTP/1.1 200 OK\r\nLocation: /b\r\n", 0, ""},
        {"HTTP/1.1 302 Found\r\nContent-Length: 0\r\n", 0, ""},
        {"HTTP/1.1 302 Found\r\nLocation:\r\n", 0, ""},
        {"HTTP/1.1 302 Found\r\nLocation: \f/b\v\r\n", 302, "/b"},
        {"HTTP/1.1 302 Found\r\nLocation: \r\nLocation: /b\r\n", 0, ""},
        {"HTTP/1.1 302 Found\r\nX-Location: /b\r\n", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        const auto redirect = RedirectOf(c.head);
        EXPECT_EQ(redirect ? redirect->status : 0, c.status) << c.head;
        if (redirect) {
            EXPECT_EQ(redirect->location, c.location) << c.head;
        }
    }
}

TEST(Redirect, LocationsResolveAgainstTheAddress) {
    const RequestAddress base = SplitRequestAddress("https://pacs1/vask/upload.php?a=1").address;
    const struct {
        const char* location;
        const char* address;
    } cases[] = {
        {"http://other/x", "http://other/x"},
        {"HTTPS://other:8443/x#frag", "HTTPS://other:8443/x"},
        {"//other/x", "https://other/x"},
        {"/x/y", "https://pacs1:443/x/y"},
        {"save.php", "https://pacs1:443/vask/save.php"},
        {"?b=2", "https://pacs1:443/vask/upload.php?b=2"},
        {"ftp://other/x", "ftp://other/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveLocation(base, c.location), c.address) << c.location;
    const RequestAddress v6 = SplitRequestAddress("http://[::1]:8080/a").address;
    EXPECT_EQ(ResolveLocation(v6, "/b"), "http://[::1]:8080/b");
}

TEST(Redirect, OnlyAPostsBodyCanBeDropped) {
    for (int status : {301, 302, 303}) {
        EXPECT_TRUE(DropsTheBody("POST", status)) << status;
        EXPECT_FALSE(DropsTheBody("GET", status)) << status;
    }
    for (int status : {307, 308}) EXPECT_FALSE(DropsTheBody("POST", status)) << status;
}

// Every rule of a redirect in its order: the limit, the target's address, https
// to http, a POST's body, then the caller's check.
TEST(Redirect, EveryRuleDecidesInItsTurn) {
    const RedirectCheck check = [](const std::string& scheme, const std::string& host, int port) {
        if (port != 80 && port != 443) return "port " + std::to_string(port) + " is not on the list";
        return host == "elsewhere" ? scheme + " elsewhere is not on the list" : std::string();
    };
    const struct {
        const char* from;
        const char* method;
        int status;
        const char* location;
        int followedBefore;
        const char* host;  // the target's host, which a refusal names
        int stackError;
        const char* refusal;
    } cases[] = {
        {"http://pacs1/vask/upload.php", "POST", 307, "http://pacs2/vask/upload.php", 0, "pacs2", 0, ""},
        {"http://pacs1/vask/upload.php", "POST", 308, "https://pacs2/vask/upload.php", 9, "pacs2", 0, ""},
        {"http://pacs1/vask/upload.php", "POST", 307, "http://pacs2/vask/upload.php", 10, "", kErrorRedirectFailed, ""},
        {"http://pacs1/vask/upload.php", "POST", 307, "ftp://pacs2/x", 0, "", kErrorUnrecognizedScheme, ""},
        {"https://pacs1/vask/upload.php", "GET", 302, "http://pacs1/vask/upload.php", 0, "pacs1",
         kErrorHttpsToHttpOnRedirect, "it leads from https to http"},
        {"http://pacs1/vask/upload.php", "POST", 303, "/vask/save.php", 0, "pacs1", 0,
         "a 303 reply to a POST would send it again without its body"},
        {"http://pacs1/old", "GET", 303, "http://elsewhere/new", 0, "elsewhere", 0, "http elsewhere is not on the list"},
        {"http://pacs1/old", "GET", 301, "http://pacs2/new", 0, "pacs2", 0, ""},
        {"http://pacs1/old", "GET", 307, "http://pacs2:8080/new", 0, "pacs2", 0, "port 8080 is not on the list"},
    };
    for (const auto& c : cases) {
        const RequestAddress from = SplitRequestAddress(c.from).address;
        const RedirectDecision decision =
            DecideRedirect(from, c.method, Redirect{c.status, c.location}, c.followedBefore, check);
        EXPECT_EQ(decision.target.host, c.host) << c.location;
        EXPECT_EQ(decision.stackError, c.stackError) << c.location;
        EXPECT_EQ(decision.refusal, c.refusal) << c.location;
        EXPECT_EQ(decision.Followed(), c.stackError == 0 && *c.refusal == 0) << c.location;
    }
}

}  // namespace
}  // namespace vask
