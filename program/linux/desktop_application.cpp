#include "program/linux/desktop_application.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "program/linux/report.h"
#include "platform/report_rules.h"

namespace vask {
namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A modal box with one OK button; the text is shown as it stands, never as markup.
void ShowModalBox(QMessageBox::Icon icon, const std::string& text) {
    QMessageBox box(icon, QString::fromStdString(Title()), FromUtf8(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace

void DesktopApplication::ProcessMessages() { QCoreApplication::processEvents(); }

void DesktopApplication::ShowMessage(const std::string& text) { ShowModalBox(QMessageBox::NoIcon, text); }

void DesktopApplication::ShowException(const std::string& message) {
    ShowModalBox(QMessageBox::Critical, ErrorReportText(message));
}

}  // namespace vask
