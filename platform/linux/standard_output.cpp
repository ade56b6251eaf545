/*
 * Hands text to stdout by length, NUL bytes included, then flushes.
 */
#include "platform/standard_output.h"

#include <cstdio>

namespace vask {

void WriteStandardOutput(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace vask
