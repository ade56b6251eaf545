#include <gtest/gtest.h>

#include "http/reply_headers.h"

namespace vask {
namespace {

using Values = std::vector<std::string>;

TEST(HeaderValues, EveryLineOfTheNameInOrder) {
    const struct {
        const char* block;
        const char* name;
        Values values;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nX: y\r\nset-cookie:b=2; Path=/\r\n", "Set-Cookie", {"a=1", "b=2; Path=/"}},
        {"HTTP/1.1 302 Found\r\nLOCATION: \t/b \r\n", "Location", {"/b "}},
        {"HTTP/1.1 302 Found\r\nLocation:\r\nLocation: /c\r\n", "Location", {"", "/c"}},
        {"HTTP/1.1 302 Found\r\nLocation: /b", "Location", {"/b"}},
        {"HTTP/1.1 302 Found\r\nLocation : /b\r\nX-Location: /c\r\nLocations: /d\r\n", "Location", {}},
        {"HTTP/1.1 200 OK\r\n", "Set-Cookie", {}},
        {"", "Location", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(HeaderValues(c.block, c.name), c.values) << c.block;
}

}  // namespace
}  // namespace vask
