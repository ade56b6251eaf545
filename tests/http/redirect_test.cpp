#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vask
