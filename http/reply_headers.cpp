#include "http/reply_headers.h"

#include <cstddef>

#include "base/ascii.h"

namespace vask {

std::vector<std::string> HeaderValues(const std::string& headerBlock, const std::string& name) {
    std::vector<std::string> values;
    const std::string prefix = name + ":";
    std::size_t start = 0;
    while (start < headerBlock.size()) {
        std::size_t end = headerBlock.find("\r\n", start);
        if (end == std::string::npos) end = headerBlock.size();
        // The colon is part of the comparison, so "Location" does not match a line starting
        // "Location-X:".
        if (HasAtIgnoringAsciiCase(headerBlock, start, prefix)) {
            std::size_t valueStart = start + prefix.size();
            while (valueStart < end && (headerBlock[valueStart] == ' ' || headerBlock[valueStart] == '\t'))
                ++valueStart;
            values.push_back(headerBlock.substr(valueStart, end - valueStart));
        }
        // After a last line without CR LF this passes the block's size, which ends the loop.
        start = end + 2;
    }
    return values;
}

int ReplyStatus(const std::string& headerBlock) {
    // The status is the second word of the first line.
    const std::size_t space = headerBlock.find(' ');
    if (headerBlock.compare(0, 5, "HTTP/") != 0 || space == std::string::npos || headerBlock.size() < space + 4)
        return 0;
    int status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (!IsAsciiDigit(headerBlock[i])) return 0;
        status = status * 10 + (headerBlock[i] - '0');
    }
    return status;
}

}  // namespace vask
