#include "http/reply_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

#include "base/ascii.h"

namespace vask {

namespace {

enum class Inflated { Complete, Damaged, TooLarge };

// Inflates `input` (windowBits as zlib takes them) into `out`. With
// `members`, further gzip members that follow are decoded too; anything else
// after the end of the stream is left alone.
Inflated Inflate(const unsigned char* input, std::size_t size, int windowBits, bool members,
                 std::size_t limit, std::string& out) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) return Inflated::Damaged;
    struct Ender {
        z_stream* s;
        ~Ender() { inflateEnd(s); }
    } ender{&stream};

    stream.next_in = const_cast<unsigned char*>(input);
    stream.avail_in = static_cast<uInt>(size);
    unsigned char buffer[65536];
    for (;;) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        const int result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = sizeof buffer - stream.avail_out;
        if (out.size() + produced > limit) return Inflated::TooLarge;
        // Grown by doubling, but never beyond the limit.
        if (out.size() + produced > out.capacity())
            out.reserve(std::min(std::max(2 * out.capacity(), out.size() + produced), limit));
        out.append(reinterpret_cast<const char*>(buffer), produced);
        if (result == Z_STREAM_END) {
            const bool another = members && stream.avail_in >= 2 && stream.next_in[0] == 0x1F &&
                                 stream.next_in[1] == 0x8B;
            if (!another) return Inflated::Complete;
            if (inflateReset(&stream) != Z_OK) return Inflated::Damaged;
            continue;
        }
        if (result == Z_OK) continue;
        // Z_BUF_ERROR with all input taken: the stream broke off.
        return Inflated::Damaged;
    }
}

struct Attempt {
    std::string bytes;
    bool tooLarge = false;
};

Attempt TryZlibAtOffset8(const std::string& body, std::size_t limit) {
    Attempt attempt;
    const auto* data = reinterpret_cast<const unsigned char*>(body.data());
    const Inflated result = Inflate(data + 8, body.size() - 8, 15, false, limit, attempt.bytes);
    attempt.tooLarge = result == Inflated::TooLarge;
    if (result != Inflated::Complete) std::string().swap(attempt.bytes);
    return attempt;
}

Attempt TryGzip(const std::string& body, std::size_t limit) {
    Attempt attempt;
    const auto* data = reinterpret_cast<const unsigned char*>(body.data());
    const Inflated result = Inflate(data, body.size(), 16 + 15, true, limit, attempt.bytes);
    attempt.tooLarge = result == Inflated::TooLarge;
    if (result != Inflated::Complete) std::string().swap(attempt.bytes);
    return attempt;
}

}  // namespace

Decompressed DecompressReplyBody(std::string body, const std::string& url, std::size_t limit) {
    static const unsigned char kPlainGzipHead[8] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0};
    Decompressed result;
    if (body.size() < 8 || !std::equal(kPlainGzipHead, kPlainGzipHead + 8,
                                       reinterpret_cast<const unsigned char*>(body.data()))) {
        result.body = std::move(body);
        return result;
    }
    const bool gzipFirst = LowerAscii(url).find(".asp") != std::string::npos;

    Attempt first = gzipFirst ? TryGzip(body, limit) : TryZlibAtOffset8(body, limit);
    if (first.tooLarge) {
        result.tooLarge = true;
        return result;
    }
    if (!first.bytes.empty()) {
        result.body = std::move(first.bytes);
        return result;
    }
    first = Attempt();
    Attempt second = gzipFirst ? TryZlibAtOffset8(body, limit) : TryGzip(body, limit);
    result.tooLarge = second.tooLarge;
    result.body = std::move(second.bytes);
    return result;
}

}  // namespace vask
