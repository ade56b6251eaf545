#pragma once
// ASCII rules for the protocol's names and values (the link's names, host
// names, header names, the administrator's files): letters compare and fold
// in ASCII only, other bytes and letters of any code page stay as they are,
// and blanks are ASCII's six white-space characters.
#include <cstddef>
#include <string>

namespace vask {

inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerAscii(std::string text) {
    for (char& c : text) c = LowerAscii(c);
    return text;
}

inline bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// Whether text holds prefix at position at, letters in any case.
inline bool HasAtIgnoringAsciiCase(const std::string& text, std::size_t at, const std::string& prefix) {
    if (at > text.size() || text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[at + i]) != LowerAscii(prefix[i])) return false;
    return true;
}

inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

inline bool IsAsciiBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The text without the blanks at either end.
inline std::string TrimmedAsciiBlanks(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsAsciiBlank(text[begin])) ++begin;
    while (end > begin && IsAsciiBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace vask
