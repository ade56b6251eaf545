#pragma once
// UTF-8 as the readers of the program's texts take it: a terminal, the
// journal. Bytes that are no well-formed character, and the characters that
// steer a reader (C1 controls, bidirectional overrides), must not reach them raw.
#include <cstddef>
#include <string>

namespace vask {

// The length of the well-formed UTF-8 character at text[i] (2 to 4), or 0
// when the bytes there are none: a stray or missing continuation byte, an
// overlong form, a surrogate, a code point above U+10FFFF. ASCII gives 0 too.
std::size_t Utf8CharacterLength(const std::string& text, std::size_t i);

// True for the character of that length at text[i] that steers its reader:
// a C1 control (U+0080 to U+009F), or a bidirectional embedding, override or
// isolate (U+202A to U+202E, U+2066 to U+2069), which would show the text
// around it in another order.
bool SteersItsReader(const std::string& text, std::size_t i, std::size_t length);

// Appends `byte` as the escape \xHH.
void AppendHexEscape(std::string& out, unsigned char byte);

// Appends the character that starts with the non-ASCII byte text[i] as its
// reader may see it: as it is, or each of its bytes as \xHH when it is no
// well-formed character or one that steers its reader. Returns how many
// bytes of text it took.
std::size_t AppendNonAsciiForReader(std::string& out, const std::string& text, std::size_t i);

// Appends the character at text[i] as a terminal may show it: a control
// byte (C0, DEL) as \xHH, other ASCII as it is, and a non-ASCII one in UTF-8
// text (`utf8`) as AppendNonAsciiForReader has it, else as it is. Returns how
// many bytes of text it took.
std::size_t AppendForTerminal(std::string& out, const std::string& text, std::size_t i, bool utf8);

// One line of text from outside (a server's, a record's, a file's name) as a
// terminal may show it: every control byte (C0, DEL, line ends too) as \xHH,
// so that no escape sequence reaches the terminal; in UTF-8 text (`utf8`)
// the non-ASCII bytes as AppendNonAsciiForReader has them, else (an ANSI
// code page, whose bytes above 0x7F are characters and no controls) as they are.
std::string EscapedForTerminal(const std::string& text, bool utf8);

}  // namespace vask
