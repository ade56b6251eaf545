#include "http/reply_lines.h"

#include <algorithm>
#include <utility>

#include "http/reply_charset.h"

namespace vask {

namespace {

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
        if (piece_.size() >= kPiece) Flush();
    }

    void EndLine() {
        Flush();
        if (out_.tooLarge) return;
        std::vector<std::string>& lines = out_.lines;
        if (lines.size() == lines.capacity()) {
            const std::size_t room = Room(HeapOf(line_)) / sizeof(std::string);
            if (room <= lines.size()) return Fail();
            lines.reserve(std::min(std::max<std::size_t>(16, 2 * lines.capacity()), room));
        }
        heap_ += HeapOf(line_);
        lines.push_back(std::move(line_));
        line_ = std::string();
    }

private:
    static constexpr std::size_t kPiece = 4096;

    static std::size_t HeapOf(const std::string& s) {
        static const std::size_t inlineRoom = std::string().capacity();
        return s.capacity() > inlineRoom ? s.capacity() + 1 : 0;
    }

    // What the limit leaves once the stored lines, the list and `taken` are counted.
    std::size_t Room(std::size_t taken) const {
        const std::size_t used = heap_ + out_.lines.capacity() * sizeof(std::string) + taken;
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
            if (HeapOf(line_) > room) return Fail();
        }
        line_.append(native);
    }

    void Fail() {
        out_.tooLarge = true;
        std::vector<std::string>().swap(out_.lines);
        std::string().swap(line_);
        std::u32string().swap(piece_);
    }

    const std::function<std::string(const std::u32string&)>& toNative_;
    const std::size_t limit_;
    LinesOfReply& out_;
    std::u32string piece_;
    std::string line_;
    std::size_t heap_ = 0;  // held by the lines stored so far
};

}  // namespace

std::vector<std::u32string> CutReplyLines(const std::u32string& text) {
    CodePointLines sink;
    LineCutter<CodePointLines> cutter(sink);
    for (char32_t c : text) cutter.Take(c);
    cutter.Finish();
    return sink.lines;
}

LinesOfReply ReplyLines(const std::string& headerBlock, const std::string& body,
                        const std::function<std::string(const std::u32string&)>& toNative, std::size_t limit) {
    LinesOfReply result;
    NativeLines sink(toNative, limit, result);
    LineCutter<NativeLines> cutter(sink);
    DecodeReplyCharsetInPieces(headerBlock, body, [&](const std::u32string& piece) {
        for (char32_t c : piece)
            if (!cutter.Take(c)) return false;
        return true;
    });
    cutter.Finish();
    return result;
}

}  // namespace vask
