#pragma once
// The main form on a desktop: a transparent window without a taskbar entry,
// its eight inert controls, its timers and its notification-area icon, with
// a tooltip and, while the run waits, a menu.
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "program/linux/form_driver.h"

namespace vask {

class FormWindow : public QWidget, public FormHost {
public:
    explicit FormWindow(Application& application);

    FormDriver& Driver() { return driver_; }

    // Builds the controls and shows the window, from the event loop once
    // Timer1 runs: laying out the controls' texts (the font list) then fills
    // Timer1's first interval instead of coming before it.
    void BuildAndShow();

    void SetTimer1Enabled(bool enabled) override { driver_.SetTimer1Enabled(enabled); }
    void SetTimer2Enabled(bool enabled) override { driver_.SetTimer2Enabled(enabled); }
    void HideApplicationWindow() override;
    void HideMainForm() override;
    void ShowTrayBalloon(const std::string& title, const std::string& text, BalloonKind kind,
                         int seconds) override;
    void Close() override;
    void StartWaiting(std::chrono::milliseconds delay, const std::string& tip, const std::string& line) override;
    void StopWaiting() override;
    void SetTrayTip(const std::string& tip) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void AddControls();
    void ShowMenuItems(bool shown);

    FormDriver driver_;
    QSystemTrayIcon tray_;
    QMenu menu_;
};

}  // namespace vask
