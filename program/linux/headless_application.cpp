#include "program/linux/headless_application.h"

#include <QCoreApplication>

#include "program/linux/report.h"
#include "platform/report_rules.h"

namespace vask {

void HeadlessApplication::ProcessMessages() { QCoreApplication::processEvents(); }

void HeadlessApplication::ShowMessage(const std::string& text) { WriteReportLine("message", text); }

void HeadlessApplication::ShowException(const std::string& message) {
    WriteReportLine("error", ErrorReportText(message));
}

}  // namespace vask
