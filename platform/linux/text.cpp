// On Linux the program's texts are UTF-8 already.
#include "platform/text.h"

namespace vask {

std::string NativeToUtf8(const std::string& text) { return text; }

std::string UnicodeToNative(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::size_t CharacterStartAtOrBefore(const std::string& text, std::size_t at) {
    if (at >= text.size()) return text.size();
    // Continuation bytes (10xxxxxx) never start a character; a sequence is
    // at most four bytes long, so a run of more is no character of its own.
    std::size_t start = at;
    while (start > 0 && at - start < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 ? at : start;
}

bool NativeTextIsUtf8() { return true; }

}  // namespace vask
