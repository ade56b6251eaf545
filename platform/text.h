#pragma once
// Conversions between the program's 8-bit texts (the ANSI code page on
// Windows, UTF-8 on Linux) and Unicode. One implementation per OS.
#include <cstddef>
#include <string>

namespace vask {

// The program's text as UTF-8.
std::string NativeToUtf8(const std::string& text);

// Unicode text (UTF-32 code points) as the program's 8-bit text. Code points
// the 8-bit text can't hold become the system's default character ("?" on
// Windows); code points that are no characters (surrogates, above 10FFFF)
// become U+FFFD first.
std::string UnicodeToNative(const std::u32string& text);

// The last position at or before `at` (at most the text's size) where a
// character of the program's text starts, so that a text cut there ends
// whole: UTF-8 sequences on Linux, double-byte characters on Windows.
std::size_t CharacterStartAtOrBefore(const std::string& text, std::size_t at);

// Whether the program's text is UTF-8 (Linux) rather than an ANSI code page
// (Windows).
bool NativeTextIsUtf8();

}  // namespace vask
