#pragma once
// One request on its worker thread, and the caller's wait for it with the
// time limit.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "http/transport/transport.h"
#include "platform/wait_lock.h"

namespace vask {

// One request, shared by the waiting caller and the worker thread. When the
// time limit gives the request up, the caller lets go of it and the worker
// keeps it alive until the transport has returned; the client is never
// touched from the worker.
class RequestJob : public TransportEvents {
public:
    // The deadline starts now; a timeout of 0 or less sets none.
    RequestJob(std::unique_ptr<Transport> transport, TransportRequest request, int timeoutSeconds);

    // The worker's whole life: perform, then signal.
    static void Run(const std::shared_ptr<RequestJob>& job);

    // Waits at most one slice of 500 ms, less when the deadline comes
    // sooner (the first one looks for the end awake for a moment before it
    // sleeps); true once the worker is done.
    bool WaitSlice();

    bool DeadlinePassed() const;

    // Makes the worker stop soon; it delivers nothing more.
    void GiveUp();

    // Read only after WaitSlice returned true.
    // 0, a WinINet error number or a kTransportNo... value; a body above
    // the limit makes the reply unusable.
    int Result() const;
    const std::string& Headers() const { return headers_; }
    std::string& Body() { return body_; }

    void OnHeaders(const std::string& headerBlock) override;
    bool OnBody(const char* data, std::size_t size) override;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point Deadline() const;
    void ResetDeadline();

    std::unique_ptr<Transport> transport_;
    const TransportRequest request_;
    const int timeoutSeconds_;
    std::atomic<Clock::rep> deadline_{0};
    std::atomic<bool> givenUp_{false};

    WaitLock mutex_;
    WaitCondition doneSignal_;
    bool done_ = false;
    int result_ = 0;
    bool lookedForEnd_ = false;  // the caller's alone

    // Written by the worker only, read by the caller after done_.
    std::string headers_;
    std::string body_;
    bool tooLarge_ = false;
};

}  // namespace vask
