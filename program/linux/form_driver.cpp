#include "program/linux/form_driver.h"

#include <exception>

#include "app/form1_layout.h"
#include "base/failure_texts.h"
#include "base/user_texts.h"

namespace vask {

FormDriver::FormDriver(Application& application)
    : application_(application), signals_([this] { Run([](TForm1& form) { form.SessionEnd(); }); }) {
    timer1_.setInterval(kTimer1Interval);
    timer2_.setInterval(kTimer2Interval);
    timer1_.setTimerType(Qt::PreciseTimer);
    timer2_.setTimerType(Qt::PreciseTimer);
    connect(&timer1_, &QTimer::timeout, this, [this] { Run([](TForm1& form) { form.Timer1Timer(); }); });
    connect(&timer2_, &QTimer::timeout, this, [this] { Run([](TForm1& form) { form.Timer2Timer(); }); });
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, [this] { Run([](TForm1& form) { form.RetryTimerTimer(); }); });
}

void FormDriver::StartWaiting(std::chrono::milliseconds delay) {
    signals_.SetCaught(true);
    retryTimer_.start(delay);
}

void FormDriver::StopWaiting() {
    retryTimer_.stop();
    signals_.SetCaught(false);
}

void FormDriver::SetEnabled(QTimer& timer, bool enabled) {
    if (enabled && !timer.isActive())
        timer.start();
    else if (!enabled)
        timer.stop();
}

void FormDriver::Run(const std::function<void(TForm1&)>& handler) {
    if (!form_) return;
    try {
        handler(*form_);
    } catch (const std::exception& e) {
        application_.ShowException(e.what());
    } catch (...) {
        application_.ShowException(kUnknownError);
    }
}

}  // namespace vask
