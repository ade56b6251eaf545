// On Windows the program's texts are in the ANSI code page.
#include "platform/text.h"

#include <windows.h>

#include <stdexcept>

namespace vask {

namespace {

std::wstring Widen(const std::string& text, UINT codePage) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) throw std::runtime_error("text conversion failed");
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
    return wide;
}

std::string Narrow(const std::wstring& wide, UINT codePage) {
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) throw std::runtime_error("text conversion failed");
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0], size, nullptr,
                        nullptr);
    return text;
}

}  // namespace

std::string NativeToUtf8(const std::string& text) { return Narrow(Widen(text, CP_ACP), CP_UTF8); }

std::string UnicodeToNative(const std::u32string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (char32_t cp : text) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp >= 0x10000) {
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
        if (next > at) break;
        start = next;
    }
    return start;
}

}  // namespace vask
