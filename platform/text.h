#pragma once
// Conversions between the program's 8-bit texts (the ANSI code page on
// Windows, UTF-8 on Linux) and Unicode. One implementation per OS.
#include <string>

namespace vask {

// The program's text as UTF-8.
std::string NativeToUtf8(const std::string& text);

// Unicode text (UTF-32 code points) as the program's 8-bit text. Code points
// the 8-bit text can't hold become the system's default character ("?" on
// Windows); code points that are no characters (surrogates, above 10FFFF)
// become U+FFFD first.
std::string UnicodeToNative(const std::u32string& text);

}  // namespace vask
