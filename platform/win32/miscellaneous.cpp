#include "platform/miscellaneous.h"

namespace vask {

std::int32_t ShellExecAndWait(const std::string&, const std::string&, const std::string&, const std::string&,
                              std::uint16_t, bool) {
    return -1;
}

}  // namespace vask
