/*
 * Shapes paths and messages into report text by plain string rules, and checks the program's own
 * path before it is registered.
 */
#include "platform/report_rules.h"

#include "platform/system.h"

namespace vask {

std::string ApplicationTitle(const std::string& programPath, const PathSpelling& spelling) {
    const std::string::size_type slash = programPath.find_last_of(spelling.folderSeparators);
    std::string name = programPath.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string::size_type dot = name.rfind('.');
    // Only the last dot counts: "a.tar.gz" becomes "a.tar", while ".name" stays whole unless a
    // leading dot starts an extension.
    if (dot != std::string::npos && (dot > 0 || spelling.leadingDotStartsExtension)) name.erase(dot);
    if (name.size() > 1) spelling.lowerCase(&name[1], name.size() - 1);
    return name;
}

std::string ErrorReportText(const std::string& message) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and a message
    // ending in one would get no full stop.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
    return message;
}

std::string BalloonTitle(const std::string& title) { return title.substr(0, 63); }

std::string BalloonText(const std::string& text) { return text.substr(0, 255); }

std::runtime_error RegistrationWriteError(const std::string& valueName) {
    return std::runtime_error("Failed to set data for '" + valueName + "'");
}

std::string ProgramToRegister() {
    // On Windows a path the ANSI code page can't hold comes back with "?" in
    // it, and names no file.
    const std::string program = ProgramPath();
    // An empty path or a folder's path is refused here too.
    if (program.empty() || !FileExists(program))
        throw std::runtime_error("Cannot register vask:// links: the system does not say where this program is");
    return program;
}

}  // namespace vask
