#include "http/request_job.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "http/http_errors.h"
#include "http/reply_inflate.h"

namespace vask {

namespace {
constexpr auto kWaitSlice = std::chrono::milliseconds(500);
// How long the caller looks for the request's end before its first slice
// sleeps. A small request over the loopback or a LAN ends within a few
// hundred microseconds, and waking a sleeping caller costs tens of them,
// twice a recording of one chunk.
constexpr auto kLookForEnd = std::chrono::microseconds(300);
}  // namespace

RequestJob::RequestJob(std::unique_ptr<Transport> transport, TransportRequest request, int timeoutSeconds)
    : transport_(std::move(transport)), request_(std::move(request)), timeoutSeconds_(timeoutSeconds) {
    ResetDeadline();
}

void RequestJob::Run(const std::shared_ptr<RequestJob>& job) {
    int result;
    try {
        result = job->transport_->Perform(job->request_, *job);
    } catch (...) {
        // An exception leaving the thread function would end the program; here it becomes a
        // result, and the waiting caller is still woken.
        result = kErrorInternal;
    }
    std::lock_guard<WaitLock> lock(job->mutex_);
    job->result_ = result;
    job->done_ = true;
    job->doneSignal_.NotifyAll();
}

bool RequestJob::WaitSlice() {
    auto slice = std::chrono::duration_cast<Clock::duration>(kWaitSlice);
    if (timeoutSeconds_ > 0) {
        const auto left = Deadline() - Clock::now() + std::chrono::milliseconds(1);
        if (left < slice) slice = std::max(left, Clock::duration::zero());
    }
    std::unique_lock<WaitLock> lock(mutex_);
    if (!lookedForEnd_) {
        lookedForEnd_ = true;
        const auto until = Clock::now() + std::min(slice, std::chrono::duration_cast<Clock::duration>(kLookForEnd));
        while (!done_ && Clock::now() < until) {
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
        }
    }
    return doneSignal_.WaitFor(lock, slice, [this] { return done_; });
}

int RequestJob::Result() const { return tooLarge_ ? kErrorInvalidServerResponse : result_; }

bool RequestJob::DeadlinePassed() const { return timeoutSeconds_ > 0 && Clock::now() >= Deadline(); }

void RequestJob::GiveUp() {
    // The flag is set before the abort, so that a callback arriving while the transport stops is
    // already dropped.
    givenUp_ = true;
    transport_->Abort();
}

void RequestJob::OnHeaders(const std::string& headerBlock) {
    if (givenUp_) return;
    headers_ = headerBlock;
    ResetDeadline();
}

bool RequestJob::OnBody(const char* data, std::size_t size) {
    if (givenUp_) return false;
    if (body_.size() + size > kMaxReplyBytes) {
        tooLarge_ = true;
        return false;
    }
    // Grown by doubling, but never beyond the limit.
    if (body_.size() + size > body_.capacity())
        body_.reserve(std::min(std::max(2 * body_.capacity(), body_.size() + size), kMaxReplyBytes));
    // With a capacity of 40 MiB and 41 MiB needed, the reserve above asks for 64 MiB, not 80.
    body_.append(data, size);
    ResetDeadline();
    return true;
}

RequestJob::Clock::time_point RequestJob::Deadline() const {
    return Clock::time_point(Clock::duration(deadline_.load()));
}

void RequestJob::ResetDeadline() {
    if (timeoutSeconds_ > 0) {
        deadline_ = (Clock::now() + std::chrono::seconds(timeoutSeconds_)).time_since_epoch().count();
    }
}

}  // namespace vask
