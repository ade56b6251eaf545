/*
 * Pumps Qt's event queue on request and turns message and error boxes into lines on standard
 * error, so that no report waits for an answer.
 */
#include "program/linux/headless_application.h"

#include <QCoreApplication>

#include "program/linux/report.h"
#include "platform/report_rules.h"

namespace vask {

void HeadlessApplication::ProcessMessages() { QCoreApplication::processEvents(); }

void HeadlessApplication::ShowMessage(const std::string& text) { ReportOnStandardError("message", text); }

void HeadlessApplication::ShowException(const std::string& message) {
    ReportOnStandardError("error", ErrorReportText(message));
}

}  // namespace vask
