#include "program/linux/report.h"

#include <QCoreApplication>
#include <cstdio>

#include "program/linux/report_text.h"
#include "platform/report_rules.h"
#include "platform/system.h"

namespace vask {

// Where the system can't say where the program is, the name it was started
// by stands in.
std::string Title() {
    std::string path = ProgramPath();
    if (path.empty() && QCoreApplication::instance() && !QCoreApplication::arguments().isEmpty())
        path = QCoreApplication::arguments().first().toStdString();
    return ApplicationTitle(path);
}

void ReportOnStandardError(const std::string& kind, const std::string& text) {
    ReportLineInPieces(Title(), kind, text,
                       [](const std::string& piece) { std::fwrite(piece.data(), 1, piece.size(), stderr); });
    std::fflush(stderr);
}

}  // namespace vask
