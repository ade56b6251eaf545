#pragma once
// The header list handed to libcurl: the client's own lines, libcurl's
// Accept and Expect removed, and Pragma: no-cache over TLS.
#include <string>
#include <vector>

#include "http/transport/transport.h"

namespace vask {

std::vector<std::string> CurlHeaderLines(const TransportRequest& request);

}  // namespace vask
