#include "http/reply_text.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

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
    if (result != Inflated::Complete) attempt.bytes.clear();
    return attempt;
}

Attempt TryGzip(const std::string& body, std::size_t limit) {
    Attempt attempt;
    const auto* data = reinterpret_cast<const unsigned char*>(body.data());
    const Inflated result = Inflate(data, body.size(), 16 + 15, true, limit, attempt.bytes);
    attempt.tooLarge = result == Inflated::TooLarge;
    if (result != Inflated::Complete) attempt.bytes.clear();
    return attempt;
}

void AppendUtf8Decoded(const std::string& bytes, std::u32string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            text.push_back(lead);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, cp = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, cp = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, cp = lead & 0x07, least = 0x10000;
        } else {
            text.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool good = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= n || (p[j] & 0xC0) != 0x80) {
                good = false;
                break;
            }
            cp = (cp << 6) | (p[j] & 0x3F);
        }
        if (!good || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            text.push_back(0xFFFD);
            i = good ? j : std::max(j, i + 1);
            continue;
        }
        text.push_back(cp);
        i = j;
    }
}

void AppendUtf16LeDecoded(const std::string& bytes, std::u32string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = p[2 * i] | (p[2 * i + 1] << 8);
        if (unit == 0) return;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                text.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        text.push_back(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
    }
}

}  // namespace

Decompressed DecompressReplyBody(const std::string& body, const std::string& url, std::size_t limit) {
    static const unsigned char kPlainGzipHead[8] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0};
    Decompressed result;
    if (body.size() < 8 || !std::equal(kPlainGzipHead, kPlainGzipHead + 8,
                                       reinterpret_cast<const unsigned char*>(body.data()))) {
        result.body = body;
        return result;
    }
    std::string lowerUrl = url;
    for (auto& c : lowerUrl) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool gzipFirst = lowerUrl.find(".asp") != std::string::npos;

    Attempt first = gzipFirst ? TryGzip(body, limit) : TryZlibAtOffset8(body, limit);
    if (first.tooLarge) {
        result.tooLarge = true;
        return result;
    }
    if (!first.bytes.empty()) {
        result.body = std::move(first.bytes);
        return result;
    }
    Attempt second = gzipFirst ? TryZlibAtOffset8(body, limit) : TryGzip(body, limit);
    result.tooLarge = second.tooLarge;
    result.body = std::move(second.bytes);
    return result;
}

std::u32string DecodeReplyCharset(const std::string& headerBlock, const std::string& body) {
    std::u32string text;
    if (headerBlock.find("charset=utf-8") != std::string::npos) {
        AppendUtf8Decoded(body, text);
    } else if (headerBlock.find("charset=utf-16") != std::string::npos) {
        AppendUtf16LeDecoded(body, text);
    } else {
        text.reserve(body.size());
        for (unsigned char c : body) text.push_back(c);
    }
    return text;
}

std::vector<std::u32string> CutReplyLines(const std::u32string& text) {
    const std::u32string whole = text.substr(0, text.find(U'\0'));
    std::vector<std::u32string> lines;
    std::size_t start = 0;
    const std::size_t n = whole.size();
    while (start < n) {
        std::size_t end = start;
        while (end < n && whole[end] != U'\r' && whole[end] != U'\n') ++end;
        lines.push_back(whole.substr(start, end - start));
        if (end < n && whole[end] == U'\r' && end + 1 < n && whole[end + 1] == U'\n') {
            start = end + 2;
        } else {
            start = end + 1;
        }
    }
    return lines;
}

}  // namespace vask
