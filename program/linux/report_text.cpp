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
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') {
            line += "\\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c < 0x20 || c == 0x7F) {
            AppendHexEscape(line, c);
        } else if (c < 0x80) {
            line += text[i];
        } else {
            // C1 controls drive terminals as C0 ones do; bidirectional
            // controls would show the line around them in another order.
            i += AppendNonAsciiForReader(line, text, i) - 1;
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
