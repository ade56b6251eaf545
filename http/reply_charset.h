#pragma once
// The second stage of a reply body: its bytes read as text by the charset
// that the reply's header names.
#include <functional>
#include <string>

namespace vask {

// By the reply's header block: "charset=utf-8" decodes UTF-8,
// "charset=utf-16" reads little-endian UTF-16 up to its first zero unit, and
// otherwise every byte is one character. Bad sequences become U+FFFD. The
// text is handed to `take` a piece at a time, until it returns false, so
// that the whole text is never held as code points.
void DecodeReplyCharsetInPieces(const std::string& headerBlock, const std::string& body,
                                const std::function<bool(const std::u32string& piece)>& take);

// The whole text at once, through the same pieces: the stage alone, as the
// tests and the fuzz target check it against the client's lines.
std::u32string DecodeReplyCharset(const std::string& headerBlock, const std::string& body);

}  // namespace vask
