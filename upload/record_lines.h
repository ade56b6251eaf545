#pragma once
// The one-value-a-line form of the account's records: a value from a link
// may hold any byte, so line breaks, blanks, control bytes and '%' are
// written as %XX.
#include <cstdio>
#include <string>

namespace vask {

inline std::string EscapedLine(const std::string& value) {
    std::string out;
    for (const char c : value) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 33 || byte == 127 || c == '%') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// False when the line is not of that form.
inline bool UnescapedLine(const std::string& line, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%') {
            out += line[i];
            continue;
        }
        unsigned byte = 0;
        if (i + 2 >= line.size() || std::sscanf(line.substr(i + 1, 2).c_str(), "%2X", &byte) != 1) return false;
        out += static_cast<char>(byte);
        i += 2;
    }
    return true;
}

}  // namespace vask
