/*
 * Splits a command line in one pass, with a single index that skips separators, then collects an
 * argument, and never moves back.
 */
#include "platform/command_line.h"

namespace vask {

bool IsCommandLineBlank(unsigned char byte) { return byte >= 1 && byte <= 32; }

std::vector<std::string> SplitCommandLine(const std::string& text, LeadBytePredicate isLeadByte) {
    std::vector<std::string> arguments;
    const size_t n = text.size();
    size_t i = 0;
    for (;;) {
        // Blanks and pairs of double quotes before an argument are skipped.
        while (i < n) {
            if (IsCommandLineBlank(static_cast<unsigned char>(text[i])))
                ++i;
            else if (text[i] == '"' && i + 1 < n && text[i + 1] == '"')
                i += 2;
            else
                break;
        }
        // A zero byte is not a blank; it ends the text even when more bytes follow.
        if (i >= n || text[i] == '\0') break;

        std::string argument;
        bool quoted = false;
        while (i < n && text[i] != '\0') {
            const unsigned char byte = static_cast<unsigned char>(text[i]);
            if (byte == '"') {
                // A quote only switches the mode, so a"b c"d yields the one argument ab cd. An
                // unclosed quote runs to the end of the text.
                quoted = !quoted;
                ++i;
            } else if (!quoted && IsCommandLineBlank(byte)) {
                break;
            } else if (isLeadByte(byte) && i + 1 < n) {
                argument.append(text, i, 2);  // the trail byte is never a separator
                i += 2;
            } else {
                argument.push_back(text[i]);
                ++i;
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

std::string TakeArgument1(const std::string& commandLine, LeadBytePredicate isLeadByte) {
    const std::vector<std::string> arguments = SplitCommandLine(commandLine, isLeadByte);
    // Skipped quote pairs take no place in the count: for v "" x, argument 1 is x.
    return arguments.size() > 1 ? arguments[1] : std::string();
}

}  // namespace vask
