#include "program/linux/session_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vask {
namespace {

// The pipe's writing end, for the handler; one SessionSignals per process.
volatile sig_atomic_t signalPipe = -1;

constexpr int kSignals[] = {SIGTERM, SIGHUP};

extern "C" void WriteSignal(int number) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    // A full pipe holds enough bytes already to end the run.
    if (signalPipe >= 0) (void)!write(signalPipe, &byte, 1);
    errno = saved;
}

void SetHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals) sigaction(number, &action, nullptr);
}

}  // namespace

SessionSignals::Pipe SessionSignals::MakePipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot make the pipe for the session's end");
    return {ends[0], ends[1]};
}

SessionSignals::SessionSignals(std::function<void()> onSignal) : SessionSignals(std::move(onSignal), MakePipe()) {}

SessionSignals::SessionSignals(std::function<void()> onSignal, Pipe ends)
    : onSignal_(std::move(onSignal)), readEnd_(ends.read), writeEnd_(ends.write) {
    signalPipe = writeEnd_.get();
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Read(); });
}

SessionSignals::~SessionSignals() {
    SetCaught(false);
    signalPipe = -1;
}

void SessionSignals::SetCaught(bool caught) {
    if (caught == caught_) return;
    caught_ = caught;
    SetHandler(caught ? WriteSignal : SIG_DFL);
}

void SessionSignals::Read() {
    char bytes[64];
    bool any = false;
    while (read(readEnd_.get(), bytes, sizeof bytes) > 0) any = true;
    if (any) onSignal_();
}

}  // namespace vask
