#pragma once
// How a reply body becomes the client's text lines: decompression, charset
// and the cut into lines.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vask {

// The most a reply body, or the text decoded from a compressed one, may hold.
constexpr std::size_t kMaxReplyBytes = 64u * 1024u * 1024u;

// The most the reply's lines may take in memory: their strings' own size and
// whatever they hold. As much as the body may: a reply cut into many short
// lines, or one whose bytes grow in the program's text, reaches it before its
// body reaches its own limit. So a reply never holds more than twice the
// body's limit at once, in the client or, with the message made of it, in
// the program.
constexpr std::size_t kMaxReplyLinesBytes = kMaxReplyBytes;

struct Decompressed {
    std::string body;
    bool tooLarge = false;  // the decoded text would pass the limit
};

// A body that begins with 1F 8B 08 00 00 00 00 00 is decoded: the bytes from
// offset 8 on as a zlib stream, then the whole body as gzip members (the
// other order when the lower-case address holds ".asp"); the second only
// when the first gave no byte, and empty when neither did. A damaged stream,
// one that breaks off or holds bad data, gives no byte. Any other body is
// returned unchanged.
// The body is taken by value, so that a caller done with it can move it in.
Decompressed DecompressReplyBody(std::string body, const std::string& url, std::size_t limit = kMaxReplyBytes);

// By the reply's header block: "charset=utf-8" decodes UTF-8,
// "charset=utf-16" reads little-endian UTF-16 up to its first zero unit, and
// otherwise every byte is one character. Bad sequences become U+FFFD.
std::u32string DecodeReplyCharset(const std::string& headerBlock, const std::string& body);

// Lines cut at CR LF, a lone CR and a lone LF; a break at the very end adds
// no empty line; the text ends at its first zero character.
std::vector<std::u32string> CutReplyLines(const std::u32string& text);

struct LinesOfReply {
    std::vector<std::string> lines;
    bool tooLarge = false;  // the lines would take more than the limit; none are kept
};

// Both steps at once, each line converted by `toNative` a piece at a time
// (so pieces of one line, cut between code points, must convert alone to
// the same bytes as together): the whole text is never held as code points,
// and the lines' memory, counted as the capacity of their strings and of the
// list, never passes `limit`.
LinesOfReply ReplyLines(const std::string& headerBlock, const std::string& body,
                        const std::function<std::string(const std::u32string&)>& toNative,
                        std::size_t limit = kMaxReplyLinesBytes);

}  // namespace vask
