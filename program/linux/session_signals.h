#pragma once
// The end of the session as the system signals it to a process: SIGTERM
// (logout, shutdown, systemd's stop of the session) and SIGHUP (the terminal
// or session that started it went away). While they are caught, a handler
// writes each into a pipe, and the event loop reads it there and runs
// onSignal: a signal handler may do next to nothing itself. While they are
// not, the system's default action ends the program, as it always did.
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "platform/linux/file_descriptor.h"

namespace vask {

class SessionSignals : public QObject {
public:
    explicit SessionSignals(std::function<void()> onSignal);
    ~SessionSignals() override;
    SessionSignals(const SessionSignals&) = delete;
    SessionSignals& operator=(const SessionSignals&) = delete;

    void SetCaught(bool caught);

private:
    struct Pipe {
        int read;
        int write;
    };
    static Pipe MakePipe();
    SessionSignals(std::function<void()> onSignal, Pipe ends);
    void Read();

    std::function<void()> onSignal_;
    FileDescriptor readEnd_;
    FileDescriptor writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool caught_ = false;
};

}  // namespace vask
