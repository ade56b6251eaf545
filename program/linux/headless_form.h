#pragma once
// The main form without a display: the same timers and handlers, no window;
// the balloon and each wait go to standard error.
#include "program/linux/form_driver.h"

namespace vask {

class HeadlessForm : public FormHost {
public:
    explicit HeadlessForm(Application& application) : driver_(application) {}

    FormDriver& Driver() { return driver_; }

    void SetTimer1Enabled(bool enabled) override { driver_.SetTimer1Enabled(enabled); }
    void SetTimer2Enabled(bool enabled) override { driver_.SetTimer2Enabled(enabled); }
    void HideApplicationWindow() override {}
    void HideMainForm() override {}
    void ShowTrayBalloon(const std::string& title, const std::string& text, BalloonKind kind,
                         int seconds) override;
    void Close() override;
    // The wait's line on standard error; there is no tooltip to set.
    void StartWaiting(std::chrono::milliseconds delay, const std::string& tip, const std::string& line) override;
    void StopWaiting() override { driver_.StopWaiting(); }
    void SetTrayTip(const std::string&) override {}

private:
    FormDriver driver_;
};

}  // namespace vask
