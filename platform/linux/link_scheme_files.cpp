/*
 * Builds the text of the desktop entry and the changed text of mimeapps.list, working on strings
 * alone: reading and writing the files is left to the caller. The entry's Exec value goes through
 * two layers of escaping, and the list is edited line by line so that the user's other settings
 * survive.
 */
#include "platform/linux/link_scheme_files.h"

#include <cstring>
#include <vector>

#include "base/ascii.h"

namespace vask {
namespace {

constexpr const char* kGroup = "[Default Applications]";
// DesktopEntry spells this type out again in its MimeType line; the two must stay the same.
constexpr const char* kMimeType = "x-scheme-handler/vask";

bool IsGroupHeader(const std::string& line) { return !line.empty() && line[0] == '['; }

// Compares the whole key without the blanks around it, so "x-scheme-handler/vask = other.desktop"
// counts, and a line commented out with # does not.
bool IsHandlerLine(const std::string& line) {
    const size_t equals = line.find('=');
    return equals != std::string::npos && TrimmedAsciiBlanks(line.substr(0, equals)) == kMimeType;
}

// A line feed at the very end adds no empty last line, so rewriting the list doesn't make it grow.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

// Quoting comes first and string escaping second; the other way round, the reader would undo them
// in the wrong order. For /opt/my$app the first step gives "/opt/my\$app" and the second
// "/opt/my\\$app", with the double quotes part of the value.
std::string ExecLine(const std::string& programPath) {
    // Arguments holding one of these must be quoted.
    const bool needsQuotes = programPath.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
    std::string argument;
    for (const char c : programPath) {
        if (c == '%')
            argument += "%%";  // a field code otherwise
        else if (needsQuotes && std::strchr("\"`$\\", c))
            argument += std::string("\\") + c;
        else
            argument += c;
    }
    if (needsQuotes) argument = '"' + argument + '"';

    // Then the escapes of any string value; a backslash of the quoting is
    // thus written twice.
    std::string value;
    for (const char c : argument) {
        switch (c) {
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\t': value += "\\t"; break;
            case '\r': value += "\\r"; break;
            default: value += c;
        }
    }
    return value + " %u";
}

std::string DesktopEntry(const std::string& programPath) {
    return std::string("[Desktop Entry]\n") +
           "Type=Application\n"
           "Name=vask\n"
           "NoDisplay=true\n"
           "MimeType=x-scheme-handler/vask;\n"
           "Exec=" +
           ExecLine(programPath) + "\n";
}

std::string WithDefaultHandler(const std::string& mimeapps) {
    const std::string handler = std::string(kMimeType) + "=" + kDesktopEntryName;
    std::vector<std::string> lines = Lines(mimeapps);

    // Only the first group of this name is edited; without one, or with an empty text, the group
    // is added at the end.
    size_t group = 0;
    while (group < lines.size() && TrimmedAsciiBlanks(lines[group]) != kGroup) ++group;
    if (group == lines.size()) {
        lines.push_back(kGroup);
        lines.push_back(handler);
    } else {
        // Within the group: the first handler line is replaced and later ones
        // for the same type dropped; without one, it goes after the group's
        // last line that is not blank.
        size_t end = group + 1;
        while (end < lines.size() && !IsGroupHeader(lines[end])) ++end;
        bool set = false;
        size_t lastFilled = group;
        for (size_t i = group + 1; i < end;) {
            if (IsHandlerLine(lines[i])) {
                if (set) {
                    // The next line moves into place i, so i stays and the group's end moves up by
                    // one.
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                    --end;
                    continue;
                }
                lines[i] = handler;
                set = true;
            }
            if (!TrimmedAsciiBlanks(lines[i]).empty()) lastFilled = i;
            ++i;
        }
        // With the header at 0, one entry at 1, a blank line at 2 and the next group at 3, the
        // handler goes in at 2, above the blank line.
        if (!set) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastFilled + 1), handler);
    }

    std::string result;
    // Ends each line with a line feed, the last one too, even if it had none before.
    for (const std::string& line : lines) result += line + "\n";
    return result;
}

}  // namespace vask
