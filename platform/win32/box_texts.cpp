#include "platform/win32/box_texts.h"

#include <windows.h>

namespace vask {

std::string ApplicationTitle(const std::string& executablePath) {
    const std::string::size_type slash = executablePath.find_last_of("\\/:");
    std::string name = executablePath.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string::size_type dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    // Lower case by the ANSI code page's rules, which know its accented letters.
    if (name.size() > 1) CharLowerBuffA(&name[1], static_cast<DWORD>(name.size() - 1));
    return name;
}

std::string ErrorReportText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
    return message;
}

}  // namespace vask
