/*
 * Turns a reply's raw body into lines of the program's text, in two steps the caller runs in
 * order: DecompressReplyBody, then ReplyLines on its result. In the second, a charset decoder
 * hands over one code point at a time to LineCutter, which passes characters and line ends to a
 * sink. A false result travels back the same way and stops the decoder early. DecodeReplyCharset
 * and CutReplyLines use the same decoders and cutter without a limit and keep code points. Going
 * over a limit is reported as tooLarge with nothing else in the result.
 */
#include "http/reply_text.h"

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "base/ascii.h"

namespace vask {

namespace {

// Damaged also covers a zlib setup that fails and a stream that breaks off before its end.
enum class Inflated { Complete, Damaged, TooLarge };

// Inflates `input` (windowBits as zlib takes them) into `out`. With
// `members`, further gzip members that follow are decoded too; anything else
// after the end of the stream is left alone.
Inflated Inflate(const unsigned char* input, std::size_t size, int windowBits, bool members,
                 std::size_t limit, std::string& out) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) return Inflated::Damaged;
    // Releases zlib's state on each return below. It is declared after the setup check because
    // only a successful inflateInit2 needs inflateEnd.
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
        // Tested before the append, so `out` never holds more than the limit. With a limit of
        // 65536, one full buffer still fits, and a single byte more gives TooLarge.
        if (out.size() + produced > limit) return Inflated::TooLarge;
        // Grown by doubling, but never beyond the limit.
        if (out.size() + produced > out.capacity())
            out.reserve(std::min(std::max(2 * out.capacity(), out.size() + produced), limit));
        out.append(reinterpret_cast<const char*>(buffer), produced);
        if (result == Z_STREAM_END) {
            // A further member must start with 1F 8B. inflateReset keeps the input position, so
            // decoding goes on right behind the last member, and since `out` is shared, the limit
            // covers all members together.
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

// Skips the first 8 bytes and expects a zlib stream behind them. The body must have at least 8
// bytes, or the size would wrap around; DecompressReplyBody checks that first.
Attempt TryZlibAtOffset8(const std::string& body, std::size_t limit) {
    Attempt attempt;
    const auto* data = reinterpret_cast<const unsigned char*>(body.data());
    const Inflated result = Inflate(data + 8, body.size() - 8, 15, false, limit, attempt.bytes);
    attempt.tooLarge = result == Inflated::TooLarge;
    // Partial output is dropped, so empty bytes tell the caller that this way failed. The swap
    // also gives the memory back, which clear() need not do.
    if (result != Inflated::Complete) std::string().swap(attempt.bytes);
    return attempt;
}

Attempt TryGzip(const std::string& body, std::size_t limit) {
    Attempt attempt;
    const auto* data = reinterpret_cast<const unsigned char*>(body.data());
    // Adding 16 to the window bits makes zlib expect a gzip wrapper instead of its own.
    const Inflated result = Inflate(data, body.size(), 16 + 15, true, limit, attempt.bytes);
    attempt.tooLarge = result == Inflated::TooLarge;
    if (result != Inflated::Complete) std::string().swap(attempt.bytes);
    return attempt;
}

// Each decoder hands every code point of `bytes` to `emit`, until it returns
// false.
template <typename Emit>
void DecodeUtf8(const std::string& bytes, Emit&& emit) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            if (!emit(lead)) return;
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        // The smallest code point that needs this many bytes; a lower result is an overlong form
        // and is rejected. E0 80 80 yields 0, below 0x800, and becomes one U+FFFD.
        char32_t least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, cp = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, cp = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, cp = lead & 0x07, least = 0x10000;
        } else {
            // Stray continuation bytes, C0, C1 and F5 to FF cannot start a character; each gives
            // one U+FFFD.
            if (!emit(0xFFFD)) return;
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
            // E2 82 AC starts with 2, becomes 0x82 after the second byte and 0x20AC after the
            // third.
            cp = (cp << 6) | (p[j] & 0x3F);
        }
        if (!good || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            if (!emit(0xFFFD)) return;
            // A broken sequence is skipped only up to the byte that broke it, which is then read
            // afresh: E2 82 41 gives U+FFFD and "A".
            i = good ? j : std::max(j, i + 1);
            continue;
        }
        if (!emit(cp)) return;
        i = j;
    }
}

template <typename Emit>
void DecodeUtf16Le(const std::string& bytes, Emit&& emit) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // An odd last byte is ignored.
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = p[2 * i] | (p[2 * i + 1] << 8);
        // A zero unit ends the text here, whereas the other decoders pass zero on and leave the
        // stop to LineCutter.
        if (unit == 0) return;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                if (!emit(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00))) return;
                ++i;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD, and the unit after it is decoded on its
        // own.
        if (!emit(unit >= 0xD800 && unit <= 0xDFFF ? char32_t(0xFFFD) : unit)) return;
    }
}

template <typename Emit>
void DecodeByCharset(const std::string& headerBlock, const std::string& body, Emit&& emit) {
    // The match is exact in letter case and may be anywhere in the block; utf-8 is tested first
    // and wins when both occur.
    if (headerBlock.find("charset=utf-8") != std::string::npos) {
        DecodeUtf8(body, emit);
    } else if (headerBlock.find("charset=utf-16") != std::string::npos) {
        DecodeUtf16Le(body, emit);
    } else {
        // Without either charset, each byte becomes the code point of the same value, 0 to 255.
        for (unsigned char c : body)
            if (!emit(c)) return;
    }
}

// Finds the lines of a text given one character at a time, and hands their
// characters and ends to a sink.
template <typename Sink>
class LineCutter {
public:
    explicit LineCutter(Sink& sink) : sink_(sink) {}

    // False once nothing more can change the lines: the text has ended, or
    // the sink has stopped.
    bool Take(char32_t c) {
        if (ended_ || sink_.Stopped()) return false;
        if (c == U'\0') {
            ended_ = true;
            return false;
        }
        // CR LF is one break: the CR has already ended the line, so the LF is swallowed.
        // "a\r\n\r\nb" gives "a", an empty line and "b".
        if (afterCr_) {
            afterCr_ = false;
            if (c == U'\n') return true;
        }
        if (c == U'\r' || c == U'\n') {
            sink_.EndLine();
            afterCr_ = c == U'\r';
            pending_ = false;
            return true;
        }
        sink_.Char(c);
        pending_ = true;
        return true;
    }

    // A break at the very end adds no empty line.
    void Finish() {
        if (pending_) sink_.EndLine();
        pending_ = false;
    }

private:
    Sink& sink_;
    // True while characters have arrived since the last break; Finish must then end the line
    // itself.
    bool pending_ = false;
    bool afterCr_ = false;
    bool ended_ = false;
};

struct CodePointLines {
    std::vector<std::u32string> lines;
    std::u32string line;
    bool Stopped() const { return false; }
    void Char(char32_t c) { line.push_back(c); }
    void EndLine() {
        lines.push_back(line);
        line.clear();
    }
};

// Builds the lines in the program's text within a memory limit: the
// capacity of every line's string beyond its inline room, and the capacity
// of the list of lines.
class NativeLines {
public:
    NativeLines(const std::function<std::string(const std::u32string&)>& toNative, std::size_t limit,
                LinesOfReply& out)
        : toNative_(toNative), limit_(limit), out_(out) {
        piece_.reserve(kPiece);
    }

    bool Stopped() const { return out_.tooLarge; }

    void Char(char32_t c) {
        if (out_.tooLarge) return;
        piece_.push_back(c);
        // Keeps unconverted text to 4096 code points. A long line is thus converted in pieces,
        // which equals converting it whole only if `toNative` treats each code point independently
        // of its neighbours.
        if (piece_.size() >= kPiece) Flush();
    }

    void EndLine() {
        // Moves the rest of the line into line_ before it is measured; this can fail, hence the
        // test that follows.
        Flush();
        if (out_.tooLarge) return;
        std::vector<std::string>& lines = out_.lines;
        if (lines.size() == lines.capacity()) {
            // The number of entries a new list may have while the old one still counts. With 16
            // entries of 32 bytes stored and 1000 bytes left this is 31, so the list grows to 31
            // instead of 32; at 16 or less there is no room for another line.
            const std::size_t room = Room(HeapOf(line_)) / sizeof(std::string);
            if (room <= lines.size()) return Fail();
            lines.reserve(std::min(std::max<std::size_t>(16, 2 * lines.capacity()), room));
        }
        // Counted before the move, which takes the buffer away from line_.
        heap_ += HeapOf(line_);
        lines.push_back(std::move(line_));
        // A moved-from string has an unspecified state, so the next line starts from a fresh one.
        line_ = std::string();
    }

private:
    static constexpr std::size_t kPiece = 4096;

    static std::size_t HeapOf(const std::string& s) {
        static const std::size_t inlineRoom = std::string().capacity();
        // Text within the string's inline room uses no heap; beyond it, the terminating byte
        // counts too.
        return s.capacity() > inlineRoom ? s.capacity() + 1 : 0;
    }

    // What the limit leaves once the stored lines, the list and `taken` are counted.
    std::size_t Room(std::size_t taken) const {
        const std::size_t used = heap_ + out_.lines.capacity() * sizeof(std::string) + taken;
        // Gives 0 when the limit is used up, since the unsigned subtraction would otherwise wrap
        // to a huge room.
        return used < limit_ ? limit_ - used : 0;
    }

    void Flush() {
        if (piece_.empty() || out_.tooLarge) return;
        const std::string native = toNative_(piece_);
        piece_.clear();
        const std::size_t needed = line_.size() + native.size();
        if (needed > line_.capacity()) {
            // Doubling, and only while the doubled line fits what the limit
            // leaves (counting the terminating byte, and an entry of the list
            // for the line when the list is full): a growth that could not
            // be kept is never made.
            const std::vector<std::string>& lines = out_.lines;
            const std::size_t room = Room(lines.size() == lines.capacity() ? sizeof(std::string) : 0);
            const std::size_t target = std::max(2 * line_.capacity(), needed);
            if (target + 1 > room) return Fail();
            line_.reserve(target);
            // reserve may allocate more than asked, so the real capacity is measured again.
            if (HeapOf(line_) > room) return Fail();
        }
        line_.append(native);
    }

    // Final: the flag makes later calls return early and Stopped() end the decoding. The swaps
    // release the memory at once.
    void Fail() {
        out_.tooLarge = true;
        std::vector<std::string>().swap(out_.lines);
        std::string().swap(line_);
        std::u32string().swap(piece_);
    }

    // Held by reference, like out_, so both must outlive this object.
    const std::function<std::string(const std::u32string&)>& toNative_;
    const std::size_t limit_;
    LinesOfReply& out_;
    std::u32string piece_;
    std::string line_;
    std::size_t heap_ = 0;  // held by the lines stored so far
};

}  // namespace

Decompressed DecompressReplyBody(std::string body, const std::string& url, std::size_t limit) {
    static const unsigned char kPlainGzipHead[8] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0};
    Decompressed result;
    if (body.size() < 8 || !std::equal(kPlainGzipHead, kPlainGzipHead + 8,
                                       reinterpret_cast<const unsigned char*>(body.data()))) {
        result.body = std::move(body);
        return result;
    }
    // The address only decides which way is tried first; ".asp" may stand anywhere in it.
    const bool gzipFirst = LowerAscii(url).find(".asp") != std::string::npos;

    Attempt first = gzipFirst ? TryGzip(body, limit) : TryZlibAtOffset8(body, limit);
    if (first.tooLarge) {
        result.tooLarge = true;
        return result;
    }
    // Empty bytes mean a failed attempt or a stream that holds nothing, and both lead to the other
    // way. If that fails too, the result is an empty body, not the raw one.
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

std::u32string DecodeReplyCharset(const std::string& headerBlock, const std::string& body) {
    std::u32string text;
    DecodeByCharset(headerBlock, body, [&](char32_t c) {
        text.push_back(c);
        return true;
    });
    return text;
}

std::vector<std::u32string> CutReplyLines(const std::u32string& text) {
    CodePointLines sink;
    LineCutter<CodePointLines> cutter(sink);
    // Take's result can be ignored, because once the text has ended further characters change
    // nothing.
    for (char32_t c : text) cutter.Take(c);
    cutter.Finish();
    return sink.lines;
}

LinesOfReply ReplyLines(const std::string& headerBlock, const std::string& body,
                        const std::function<std::string(const std::u32string&)>& toNative, std::size_t limit) {
    LinesOfReply result;
    NativeLines sink(toNative, limit, result);
    LineCutter<NativeLines> cutter(sink);
    DecodeByCharset(headerBlock, body, [&](char32_t c) { return cutter.Take(c); });
    // Must follow the decoding, or a last line without a break would be lost.
    cutter.Finish();
    return result;
}

}  // namespace vask
