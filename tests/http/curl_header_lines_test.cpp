#include <gtest/gtest.h>

#include "http/transport/curl_header_lines.h"

namespace vask {
namespace {

TEST(CurlHeaderLines, ClientLinesThenRemovalsAndPragmaOverTls) {
    TransportRequest request;
    request.headerLines = {"Content-Type: multipart/form-data; boundary=-----------------------------7cf87224d2020a",
                           "Accept-Encoding: gzip, deflate"};
    EXPECT_EQ(CurlHeaderLines(request),
              (std::vector<std::string>{request.headerLines[0], request.headerLines[1], "Accept:", "Expect:"}));
    request.tls = true;
    EXPECT_EQ(CurlHeaderLines(request), (std::vector<std::string>{request.headerLines[0], request.headerLines[1],
                                                                  "Accept:", "Expect:", "Pragma: no-cache"}));
}

}  // namespace
}  // namespace vask
