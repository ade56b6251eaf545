#pragma once
// The last stage of a reply body: its text cut into the client's lines, in
// the program's 8-bit text and within a memory limit.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "http/reply_inflate.h"

namespace vask {

// The most the reply's lines may take in memory: their strings' own size and
// whatever they hold. As much as the body may: a reply cut into many short
// lines, or one whose bytes grow in the program's text, reaches it before its
// body reaches its own limit. So a reply never holds more than twice the
// body's limit at once, in the client or, with the message made of it, in
// the program.
constexpr std::size_t kMaxReplyLinesBytes = kMaxReplyBytes;

// Lines cut at CR LF, a lone CR and a lone LF; a break at the very end adds
// no empty line; the text ends at its first zero character. The cut alone,
// by the cutter ReplyLines uses, as the tests and the fuzz target check it.
std::vector<std::u32string> CutReplyLines(const std::u32string& text);

struct LinesOfReply {
    std::vector<std::string> lines;
    bool tooLarge = false;  // the lines would take more than the limit; none are kept
};

// The body decoded by its charset (DecodeReplyCharset) and cut at once, each
// line converted by `toNative` a piece at a time (so pieces of one line, cut
// between code points, must convert alone to the same bytes as together):
// the whole text is never held as code points, and the lines' memory,
// counted as the capacity of their strings and of the list, never passes
// `limit`.
LinesOfReply ReplyLines(const std::string& headerBlock, const std::string& body,
                        const std::function<std::string(const std::u32string&)>& toNative,
                        std::size_t limit = kMaxReplyLinesBytes);

}  // namespace vask
