/*
 * Feeds literal URLs to SplitRequestAddress and checks the returned value, without opening a
 * connection. Nothing is thrown: error is 0 and address holds the parts, or error is one of two
 * codes. A scheme other than http or https gets its own code, apart from an address whose form is
 * bad.
 */
#include <gtest/gtest.h>

#include "http/http_errors.h"
#include "http/request_address.h"

namespace vask {
namespace {

TEST(RequestAddress, SplitsWhatTheProgramSends) {
    struct Case {
        const char* url;
        const char* fullUrl;
        const char* host;
        int port;
        const char* path;
        const char* query;
        bool tls;
    };
    const Case cases[] = {
        {"http://imgserver/vask/upload.php", "http://imgserver/vask/upload.php", "imgserver", 80,
         "/vask/upload.php", "", false},
        {"https://imgserver/vask/upload.php", "https://imgserver/vask/upload.php", "imgserver", 443,
         "/vask/upload.php", "", true},
        {"imgserver/vask/upload.php", "http://imgserver/vask/upload.php", "imgserver", 80, "/vask/upload.php", "",
         false},
        {"http://imgserver:443/x", "http://imgserver:443/x", "imgserver", 443, "/x", "", true},
        {"HTTPS://Host:8443/a?b=c#frag", "HTTPS://Host:8443/a?b=c#frag", "Host", 8443, "/a", "b=c", true},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080", "127.0.0.1", 8080, "/", "", false},
        {"http://[::1]:81/p", "http://[::1]:81/p", "::1", 81, "/p", "", false},
        {"http://user:pw@host/p", "http://user:pw@host/p", "host", 80, "/p", "", false},
    };
    for (const auto& c : cases) {
        const AddressSplit split = SplitRequestAddress(c.url);
        ASSERT_EQ(split.error, 0) << c.url;
        EXPECT_EQ(split.address.url, c.fullUrl) << c.url;
        EXPECT_EQ(split.address.host, c.host) << c.url;
        EXPECT_EQ(split.address.port, c.port) << c.url;
        EXPECT_EQ(split.address.path, c.path) << c.url;
        EXPECT_EQ(split.address.query, c.query) << c.url;
        EXPECT_EQ(split.address.tls, c.tls) << c.url;
    }
}

TEST(RequestAddress, SpeaksOnlyHttpAndHttps) {
    // "://host/x" has an empty scheme and is refused here, while "imgserver/vask/upload.php", with
    // no "://", is taken as http.
    for (const char* url : {"file:///etc/passwd", "ftp://host/x", "gopher://host/", "dict://host/", "://host/x",
                            "ldap://host/", "vask://host/open"}) {
        EXPECT_EQ(SplitRequestAddress(url).error, kErrorUnrecognizedScheme) << url;
    }
}

TEST(RequestAddress, RefusesWhatCannotBeSplit) {
    // A port must lie in 1 to 65535, so 0 and 65536 both fail. Spaces, tabs and line breaks are
    // refused because they would split the request line or begin another header.
    for (const char* url : {"http://", "http:///path", "http://host:/p", "http://host:0/p", "http://host:65536/",
                            "http://host:8x/", "http://[::1/", "http://host/a b",
                            "http://host/p\r\nX-Injected: 1", "http://ho\tst/"}) {
        EXPECT_EQ(SplitRequestAddress(url).error, kErrorInvalidUrl) << url;
    }
}

}  // namespace
}  // namespace vask
