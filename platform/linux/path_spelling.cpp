/*
 * Provides the one PathSpelling used on Linux, with a lowering function that works in place.
 */
#include <cctype>

#include "platform/report_rules.h"

namespace vask {
namespace {

void LowerAscii(char* text, std::size_t size) {
    // The unsigned char cast matters: tolower is undefined for negative values other than EOF.
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
}

const PathSpelling kLinux{"/", false, LowerAscii};

}  // namespace

const PathSpelling& SystemPathSpelling() { return kLinux; }

}  // namespace vask
