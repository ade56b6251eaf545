#pragma once
// The texts of the program's reports on a Linux desktop: box titles, the
// error report's full stop, balloon limits and the one-line form that goes to
// standard error when there is no display.
#include <functional>
#include <string>

namespace vask {

// The application's title: the executable's file name without folder and
// extension, its first character unchanged and the rest in lower case.
std::string ApplicationTitle(const std::string& programPath);

// The error report's text: a full stop is added when the message is not empty
// and its last byte is above '.'.
std::string WithFullStop(const std::string& message);

// The balloon's limits: title cut to 63 bytes, text to 255.
std::string BalloonTitle(const std::string& title);
std::string BalloonText(const std::string& text);

// "TITLE: KIND: TEXT" as one line: every line break (CR LF, LF or CR) inside
// text becomes the two characters \n, and every other control character
// (C0, DEL, C1) and every byte that is no part of UTF-8 becomes \xHH, so that
// a text from a server can't drive the terminal; ends in a line feed.
std::string ReportLine(const std::string& title, const std::string& kind, const std::string& text);

// The same line handed to `write` in pieces of about 64 KiB.
void WriteReportLine(const std::string& title, const std::string& kind, const std::string& text,
                     const std::function<void(const std::string&)>& write);

}  // namespace vask
