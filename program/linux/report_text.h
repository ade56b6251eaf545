#pragma once
// The one-line form of the program's reports that goes to standard error
// when there is no display.
#include <functional>
#include <string>

namespace vask {

// "TITLE: KIND: TEXT" as one line: every line break (CR LF, LF or CR) inside
// text becomes the two characters \n, and every other control character
// (C0, DEL, C1) and every byte that is no part of UTF-8 becomes \xHH, so that
// a text from a server can't drive the terminal; ends in a line feed.
std::string ReportLine(const std::string& title, const std::string& kind, const std::string& text);

// The same line handed to `write` in pieces of about 64 KiB.
void ReportLineInPieces(const std::string& title, const std::string& kind, const std::string& text,
                        const std::function<void(const std::string&)>& write);

}  // namespace vask
