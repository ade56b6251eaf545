#include "program/linux/headless_form.h"

#include <QCoreApplication>

#include "program/linux/report.h"
#include "platform/report_rules.h"

namespace vask {

void HeadlessForm::ShowTrayBalloon(const std::string& title, const std::string& text, BalloonKind, int) {
    ReportOnStandardError("balloon", BalloonTitle(title) + ": " + BalloonText(text));
}

// The line comes once the wait has begun: a script that ends the session as
// soon as it reads it finds the signals caught.
void HeadlessForm::StartWaiting(std::chrono::milliseconds delay, const std::string&, const std::string& line) {
    driver_.StartWaiting(delay);
    ReportOnStandardError("waiting", line);
}

// Ends the event loop once the running handler returns.
void HeadlessForm::Close() { QCoreApplication::exit(0); }

}  // namespace vask
