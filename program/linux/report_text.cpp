#include "program/linux/report_text.h"

#include <functional>

#include "base/utf8.h"

namespace vask {
namespace {

void AppendEscaped(std::string& line, unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    line += "\\x";
    line += kHex[byte >> 4];
    line += kHex[byte & 15];
}

}  // namespace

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
            AppendEscaped(line, c);
        } else if (c < 0x80) {
            line += text[i];
        } else if (const size_t length = Utf8CharacterLength(text, i)) {
            // C1 controls drive terminals as C0 ones do; bidirectional
            // controls would show the line around them in another order.
            if (SteersItsReader(text, i, length)) {
                for (size_t k = 0; k < length; ++k) AppendEscaped(line, static_cast<unsigned char>(text[i + k]));
            } else {
                line.append(text, i, length);
            }
            i += length - 1;
        } else {
            AppendEscaped(line, c);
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
