#pragma once
// Compressed reply bodies as servers send them, made with zlib.
#include <string>

namespace vask::test {

// One gzip member; a modification time or a file name goes into its header.
std::string GzipMember(const std::string& text, unsigned long modificationTime = 0, const char* fileName = nullptr);
// A zlib stream (RFC 1950).
std::string ZlibStream(const std::string& text);
// A raw deflate stream, as the deflate content coding of some servers.
std::string RawDeflate(const std::string& text);
// The eight bytes 1F 8B 08 00 00 00 00 00, then a zlib stream.
std::string GzipHeadThenZlib(const std::string& text);

}  // namespace vask::test
