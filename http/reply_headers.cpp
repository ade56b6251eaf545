/*
 * Collects the values of one header by walking the block line by line and comparing each line's
 * start with the name and its colon.
 */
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

}  // namespace vask
