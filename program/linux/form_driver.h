#pragma once
// What drives the main form: its timers, the session's end as signals, and the way the
// form's handlers are run from the event loop, shared by the form with a
// window and the form without one.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

#include "app/form1.h"
#include "program/linux/session_signals.h"

namespace vask {

class FormDriver : public QObject {
public:
    FormDriver(Application& application);

    // The form whose handlers the timers run.
    void Bind(TForm1& form) { form_ = &form; }

    void SetTimer1Enabled(bool enabled) { SetEnabled(timer1_, enabled); }
    void SetTimer2Enabled(bool enabled) { SetEnabled(timer2_, enabled); }
    // While the run waits: RetryTimer once after delay, and SIGTERM and SIGHUP
    // run SessionEnd instead of ending the program at once.
    void StartWaiting(std::chrono::milliseconds delay);
    void StopWaiting();

    // Runs a handler of the form; an error that leaves it goes to the default
    // error report rather than through the event loop.
    void Run(const std::function<void(TForm1&)>& handler);

private:
    static void SetEnabled(QTimer& timer, bool enabled);

    Application& application_;
    TForm1* form_ = nullptr;
    QTimer timer1_;
    QTimer timer2_;
    QTimer retryTimer_;
    SessionSignals signals_;
};

}  // namespace vask
