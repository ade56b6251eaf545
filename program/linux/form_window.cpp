#include "program/linux/form_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSessionManager>
#include <QToolButton>

#include "app/form1_layout.h"
#include "base/user_texts.h"
#include "program/linux/desktop_notification.h"
#include "program/linux/report.h"
#include "platform/report_rules.h"

namespace vask {
namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One icon with an image for every size a tray may ask for, so that none is
// scaled. Each is read as the PNG it is: left to guess, Qt would load every
// image format plugin to ask it about the file first.
QIcon TrayIcon() {
    QIcon icon;
    for (const int size : {16, 20, 24, 32, 48, 256}) {
        QImageReader reader(QString(":/vask-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

}  // namespace

FormWindow::FormWindow(Application& application)
    : QWidget(nullptr, Qt::Tool | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      driver_(application) {
    // A tool window never gets a taskbar entry; at opacity 0 nobody sees it.
    setObjectName("Form1");
    setWindowTitle(QString::fromUcs4(kFormCaption));
    setWindowOpacity(0.0);
    setFixedSize(kFormClientWidth, kFormClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    // Nobody sees a form at opacity 0, so it is never painted: drawing its
    // controls would only delay the viewer.
    setUpdatesEnabled(false);

    menu_.addAction(FromUtf8(texts::kMenuSendNow), this,
                    [this] { driver_.Run([](TForm1& form) { form.MenuSendNowClick(); }); });
    menu_.addAction(FromUtf8(texts::kMenuQuit), this,
                    [this] { driver_.Run([](TForm1& form) { form.MenuQuitClick(); }); });
    ShowMenuItems(false);

    // The icon stands in the notification area while the form exists. Its
    // menu is there from the start, its items shown only while the run
    // waits: a StatusNotifierItem host reads the menu's address once, when
    // the icon registers, and would never see a menu set later.
    tray_.setIcon(TrayIcon());
    tray_.setContextMenu(&menu_);
    tray_.show();
    // The desktop session ends: its session manager asks each program to
    // save its work before it goes, or has the application quit.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { driver_.Run([](TForm1& form) { form.SessionEnd(); }); });
    connect(qGuiApp, &QCoreApplication::aboutToQuit, this,
            [this] { driver_.Run([](TForm1& form) { form.SessionEnd(); }); });
}

void FormWindow::BuildAndShow() {
    AddControls();
    show();
}

void FormWindow::AddControls() {
    for (const FormControl& control : kFormControls) {
        const QString caption = QString::fromUcs4(control.caption);
        QWidget* widget = nullptr;
        switch (control.kind) {
            case FormControlKind::Label:
                widget = new QLabel(caption, this);
                break;
            case FormControlKind::Edit:
                widget = new QLineEdit(caption, this);
                break;
            case FormControlKind::Button: {
                auto* button = new QPushButton(caption, this);
                button->setDefault(control.defaultButton);
                widget = button;
                break;
            }
            case FormControlKind::RadioButton: {
                auto* button = new QRadioButton(caption, this);
                button->setChecked(control.checked);
                widget = button;
                break;
            }
            case FormControlKind::CheckBox: {
                auto* box = new QCheckBox(caption, this);
                box->setChecked(control.checked);
                widget = box;
                break;
            }
            case FormControlKind::SpeedButton:
                widget = new QToolButton(this);
                break;
        }
        widget->setObjectName(control.name);
        widget->setGeometry(control.x, control.y, control.width, control.height);
        if (!control.visible) widget->setVisible(false);
    }
}

void FormWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    driver_.Run([](TForm1& form) { form.FormShow(); });
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // Closing the main form ends the program once the running handler returns.
    event->accept();
    QCoreApplication::exit(0);
}

// Qt has no separate application window carrying the taskbar button: the
// form's tool window type already keeps it off the taskbar.
void FormWindow::HideApplicationWindow() {}

void FormWindow::HideMainForm() { hide(); }

void FormWindow::ShowTrayBalloon(const std::string& title, const std::string& text, BalloonKind kind,
                                 int seconds) {
    const std::string cutTitle = BalloonTitle(title);
    const std::string cutText = BalloonText(text);
    const int milliseconds = seconds * 1000;
    if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages()) {
        tray_.showMessage(FromUtf8(cutTitle), FromUtf8(cutText),
                          kind == BalloonKind::Error ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information,
                          milliseconds);
    } else if (!NotifyDesktop(cutTitle, cutText, kind, milliseconds)) {
        ReportOnStandardError("balloon", cutTitle + ": " + cutText);
    }
}

void FormWindow::Close() { close(); }

void FormWindow::StartWaiting(std::chrono::milliseconds delay, const std::string& tip, const std::string& line) {
    SetTrayTip(tip);
    ShowMenuItems(true);
    driver_.StartWaiting(delay);
    // Without a notification area nobody sees the tooltip: the wait is told
    // on standard error, as without a display, once it has begun.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) ReportOnStandardError("waiting", line);
}

void FormWindow::StopWaiting() {
    driver_.StopWaiting();
    ShowMenuItems(false);
}

void FormWindow::ShowMenuItems(bool shown) {
    for (QAction* action : menu_.actions()) action->setVisible(shown);
}

void FormWindow::SetTrayTip(const std::string& tip) { tray_.setToolTip(FromUtf8(tip)); }

}  // namespace vask
