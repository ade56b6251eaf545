#include "program/linux/report_text.h"

#include <functional>

#include "base/utf8.h"

namespace vask {

void ReportLineInPieces(const std::string& title, const std::string& kind, const std::string& text,
                        const std::function<void(const std::string&)>& write) {
    // Escaping can make a text four times longer, and a reply's text may be
    // large: the line goes out in pieces, never whole.
    constexpr size_t kPiece = 65536;
    std::string line;
    line.reserve(kPiece + 16);
    line.append(title).append(": ").append(kind).append(": ");
    for (size_t i = 0; i < text.size(); ++i) {
        if (line.size() >= kPiece) {
            write(line);
            line.clear();
        }
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            line += "\\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            i += AppendForTerminal(line, text, i, true) - 1;
        }
    }
    line += '\n';
    write(line);
}

std::string ReportLine(const std::string& title, const std::string& kind, const std::string& text) {
    std::string line;
    ReportLineInPieces(title, kind, text, [&](const std::string& piece) { line += piece; });
    return line;
}

}  // namespace vask
