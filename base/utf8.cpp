/*
 * Makes text fit to show on a terminal: control characters, broken UTF-8 and characters that
 * reorder a line become \xNN. EscapedForTerminal walks the text, and each step returns how many
 * bytes it used, at least one, so the walk ends.
 */
#include "base/utf8.h"

namespace vask {

std::size_t Utf8CharacterLength(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    // ASCII leads get 0 as well. The bound is checked before the loop reads the following bytes.
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Some leads narrow the second byte: E0 and F0 to bar overlong forms, ED to bar surrogates (ED
    // A0 80 would be U+D800), F4 to stay within U+10FFFF.
    if ((lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xED && byte(i + 1) > 0x9F) ||
        (lead == 0xF0 && byte(i + 1) < 0x90) || (lead == 0xF4 && byte(i + 1) > 0x8F))
        return 0;
    return length;
}

// The length has to be the one Utf8CharacterLength gave, not 0. C2 80 to C2 9F are the C1
// controls; C2 A0, the no-break space, passes.
bool SteersItsReader(const std::string& text, std::size_t i, std::size_t length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (length == 2) return byte(0) == 0xC2 && byte(1) < 0xA0;
    if (length != 3 || byte(0) != 0xE2) return false;
    // U+202A..U+202E are E2 80 AA..AE; U+2066..U+2069 are E2 81 A6..A9.
    return (byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE) ||
           (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9);
}

// 0x9B splits into 9 and 11 and gives \x9B. The unsigned type keeps both indexes within 0 to 15.
void AppendHexEscape(std::string& out, unsigned char byte) {
    static const char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 15];
}

std::size_t AppendNonAsciiForReader(std::string& out, const std::string& text, std::size_t i) {
    const std::size_t length = Utf8CharacterLength(text, i);
    // Only this byte is used up, so the next one is tried as a start of its own.
    if (length == 0) {
        AppendHexEscape(out, static_cast<unsigned char>(text[i]));
        return 1;
    }
    if (SteersItsReader(text, i, length))
        for (std::size_t k = 0; k < length; ++k) AppendHexEscape(out, static_cast<unsigned char>(text[i + k]));
    else
        out.append(text, i, length);
    return length;
}

std::size_t AppendForTerminal(std::string& out, const std::string& text, std::size_t i, bool utf8) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
        AppendHexEscape(out, c);
        return 1;
    }
    // Without UTF-8, bytes from 0x80 up pass unchanged, as their meaning depends on the code page.
    if (c < 0x80 || !utf8) {
        out += text[i];
        return 1;
    }
    // C1 controls drive terminals as C0 ones do; bidirectional controls
    // would show the line around them in another order.
    return AppendNonAsciiForReader(out, text, i);
}

std::string EscapedForTerminal(const std::string& text, bool utf8) {
    std::string out;
    // A first guess only: an escaped byte takes four.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) i += AppendForTerminal(out, text, i, utf8);
    return out;
}

}  // namespace vask
