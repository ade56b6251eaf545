#pragma once
// Reading the header lines of a reply.
#include <string>
#include <vector>

namespace vask {

// The value of every line of a header block (lines ended by CR LF) that is
// named `name`, letters in any case, with the colon right after the name: in
// the block's order, each without the spaces and tabs after its colon.
std::vector<std::string> HeaderValues(const std::string& headerBlock, const std::string& name);

// The status of a header block's status line ("HTTP/1.1 302 Found": 302);
// 0 when the block does not begin with one.
int ReplyStatus(const std::string& headerBlock);

}  // namespace vask
