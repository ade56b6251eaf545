#include "http/reply_text.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <utility>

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

// Each decoder hands every code point of `bytes` to `emit`.
template <typename Emit>
void DecodeUtf8(const std::string& bytes, Emit&& emit) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            emit(lead);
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
            emit(0xFFFD);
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
            emit(0xFFFD);
            i = good ? j : std::max(j, i + 1);
            continue;
        }
        emit(cp);
        i = j;
    }
}

template <typename Emit>
void DecodeUtf16Le(const std::string& bytes, Emit&& emit) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = p[2 * i] | (p[2 * i + 1] << 8);
        if (unit == 0) return;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                emit(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        emit(unit >= 0xD800 && unit <= 0xDFFF ? char32_t(0xFFFD) : unit);
    }
}

template <typename Emit>
void DecodeByCharset(const std::string& headerBlock, const std::string& body, Emit&& emit) {
    if (headerBlock.find("charset=utf-8") != std::string::npos) {
        DecodeUtf8(body, emit);
    } else if (headerBlock.find("charset=utf-16") != std::string::npos) {
        DecodeUtf16Le(body, emit);
    } else {
        for (unsigned char c : body) emit(c);
    }
}

// Cuts text, given one character at a time, into lines.
class LineCutter {
public:
    explicit LineCutter(std::function<void(const std::u32string&)> onLine) : onLine_(std::move(onLine)) {}

    void Take(char32_t c) {
        if (ended_) return;
        if (c == U'\0') {
            ended_ = true;
            return;
        }
        if (afterCr_) {
            afterCr_ = false;
            if (c == U'\n') return;
        }
        if (c == U'\r' || c == U'\n') {
            onLine_(line_);
            line_.clear();
            afterCr_ = c == U'\r';
            pending_ = false;
            return;
        }
        line_.push_back(c);
        pending_ = true;
    }

    // A break at the very end adds no empty line.
    void Finish() {
        if (pending_) onLine_(line_);
        line_.clear();
        pending_ = false;
    }

private:
    std::function<void(const std::u32string&)> onLine_;
    std::u32string line_;
    bool pending_ = false;
    bool afterCr_ = false;
    bool ended_ = false;
};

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
    DecodeByCharset(headerBlock, body, [&](char32_t c) { text.push_back(c); });
    return text;
}

std::vector<std::u32string> CutReplyLines(const std::u32string& text) {
    std::vector<std::u32string> lines;
    LineCutter cutter([&](const std::u32string& line) { lines.push_back(line); });
    for (char32_t c : text) cutter.Take(c);
    cutter.Finish();
    return lines;
}

std::vector<std::string> ReplyLines(const std::string& headerBlock, const std::string& body,
                                    const std::function<std::string(const std::u32string&)>& toNative) {
    std::vector<std::string> lines;
    LineCutter cutter([&](const std::u32string& line) { lines.push_back(toNative(line)); });
    DecodeByCharset(headerBlock, body, [&](char32_t c) { cutter.Take(c); });
    cutter.Finish();
    return lines;
}

}  // namespace vask
