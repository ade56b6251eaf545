/*
 * Pure string functions that shape a report's title, message and one-line form; none keeps state
 * or prints.
 */
#include "platform/linux/report_text.h"

#include <cctype>

namespace vask {

std::string ApplicationTitle(const std::string& programPath) {
    // Without a slash, npos + 1 wraps to 0 and the whole name stays.
    std::string name = programPath.substr(programPath.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    for (size_t i = 1; i < name.size(); ++i)
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
}

std::string WithFullStop(const std::string& message) {
    // Compared unsigned, so that the last byte of a UTF-8 sequence (0x80 and up) also counts as
    // above '.'.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
    return message;
}

std::string BalloonTitle(const std::string& title) { return title.substr(0, 63); }

std::string BalloonText(const std::string& text) { return text.substr(0, 255); }

std::string ReportLine(const std::string& title, const std::string& kind, const std::string& text) {
    std::string line = title + ": " + kind + ": ";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            line += "\\n";
            // CR LF is one break: its LF is skipped, or it would add a second \n.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += text[i];
        }
    }
    return line + '\n';
}

}  // namespace vask
