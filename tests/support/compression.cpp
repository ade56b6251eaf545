/*
 * Compresses a text in one zlib call and returns it in the wrapper the caller picks. Deflate does
 * the work for the public functions, and its windowBits choose the wrapper: 16 + 15 gives gzip, 15
 * zlib, -15 none at all. A zlib failure throws std::runtime_error.
 */
#include "support/compression.h"

#include <zlib.h>

#include <stdexcept>

namespace vask::test {

namespace {

std::string Deflate(const std::string& text, int windowBits, gz_header* header) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    if (header) deflateSetHeader(&stream, header);
    // Asked after deflateSetHeader, so the bound covers the file name too; the single Z_FINISH
    // call must end the stream within this buffer.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

}  // namespace

std::string GzipMember(const std::string& text, unsigned long modificationTime, const char* fileName) {
    gz_header header{};
    header.time = modificationTime;
    header.os = 3;
    header.name = reinterpret_cast<Bytef*>(const_cast<char*>(fileName));
    return Deflate(text, 16 + 15, &header);
}

std::string ZlibStream(const std::string& text) { return Deflate(text, 15, nullptr); }

std::string RawDeflate(const std::string& text) { return Deflate(text, -15, nullptr); }

std::string GzipHeadThenZlib(const std::string& text) {
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    return std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8) + ZlibStream(text);
}

}  // namespace vask::test
