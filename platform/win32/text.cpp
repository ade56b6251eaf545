// On Windows the program's texts are in the ANSI code page.
#include "platform/text.h"

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/win32/wide_text.h"

namespace vask {

namespace {

std::wstring Widen(const std::string& text, UINT codePage) {
    std::optional<std::wstring> wide = WideOf(text, codePage);
    if (!wide) throw std::runtime_error("text conversion failed");
    return std::move(*wide);
}

std::string Narrow(const std::wstring& wide, UINT codePage) {
    std::optional<std::string> text = NarrowOf(wide, codePage);
    if (!text) throw std::runtime_error("text conversion failed");
    return std::move(*text);
}

}  // namespace

// There is no direct conversion between two code pages, so the text goes through UTF-16; a failure
// in either half throws.
std::string NativeToUtf8(const std::string& text) { return Narrow(Widen(text, CP_ACP), CP_UTF8); }

std::string UnicodeToNative(const std::u32string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (char32_t cp : text) {
        // Surrogates and values past the Unicode range are no characters and would break the
        // UTF-16, so each becomes the replacement character U+FFFD.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp >= 0x10000) {
            // A surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and whose
            // low ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(cp));
        }
    }
    return Narrow(wide, CP_ACP);
}

std::size_t CharacterStartAtOrBefore(const std::string& text, std::size_t at) {
    if (at >= text.size()) return text.size();
    // A trail byte may look like a lead byte, so characters are counted from
    // the start.
    std::size_t start = 0;
    while (start < at) {
        const std::size_t next = start + (IsDBCSLeadByte(static_cast<BYTE>(text[start])) ? 2 : 1);
        // With a two-byte character at 3 and at = 4, next is 5, so the result stays 3. A lead byte
        // that ends the text stops here too.
        if (next > at) break;
        start = next;
    }
    return start;
}

bool NativeTextIsUtf8() { return false; }

}  // namespace vask
