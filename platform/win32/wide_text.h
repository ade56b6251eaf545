#pragma once
// Text between an 8-bit code page (the ANSI code page, or UTF-8) and UTF-16,
// the system's wide text. Empty text stays empty; a text the system cannot
// convert gives nothing, and each caller decides what that means for it.
#include <windows.h>

#include <optional>
#include <string>

namespace vask {

inline std::optional<std::wstring> WideOf(const std::string& text, UINT codePage = CP_ACP) {
    if (text.empty()) return std::wstring();
    const int size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
    return wide;
}

// What becomes of a character the code page lacks: the system's nearest
// look-alike, or the code page's default character ("?"), which cannot be
// taken for another.
enum class Missing { LookAlike, DefaultCharacter };

inline std::optional<std::string> NarrowOf(const std::wstring& wide, UINT codePage = CP_ACP,
                                           Missing missing = Missing::LookAlike) {
    if (wide.empty()) return std::string();
    // UTF-8 lacks no character, and takes no flag for it.
    const UINT actual = codePage == CP_ACP ? GetACP() : codePage;
    const DWORD flags = missing == Missing::DefaultCharacter && actual != CP_UTF8 ? WC_NO_BEST_FIT_CHARS : 0;
    const int size = WideCharToMultiByte(actual, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(actual, flags, wide.data(), static_cast<int>(wide.size()), &text[0], size, nullptr, nullptr);
    return text;
}

}  // namespace vask
