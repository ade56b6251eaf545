#pragma once
// Small helpers for the recordings of the upload tests (and, from
// support/files.h, a file's bytes read or written whole).
#include <cstddef>
#include <filesystem>
#include <string>

#include "support/files.h"

namespace vask::test {

// Bytes that differ from chunk to chunk and hold CR LF pairs, zero bytes and
// bytes above 127, so that a shifted, dropped or doubled chunk shows.
inline std::string RecordingBytes(std::size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    std::uint32_t state = 2463534242u ^ seed;
    for (std::size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<char>(i % 997 == 0 ? '\r' : i % 997 == 1 ? '\n' : state & 0xFF);
    }
    return bytes;
}

}  // namespace vask::test
