#include "http/transport/curl_handle.h"

#include <mutex>
#include <vector>

namespace vask {
namespace {

// Requests of one process run one after another, with at most two transfers
// held ahead of the one running (curl_held_transfer.h); a further handle is
// only made while a request given up by its client is still ending.
constexpr std::size_t kMostIdle = 3;

struct IdleHandles {
    IdleHandles() { handles.reserve(kMostIdle); }  // handing back never allocates
    std::mutex mutex;
    std::vector<CURL*> handles;
};

// Never freed: a request given up by its client may hand its handle back
// while the process ends.
IdleHandles& Idle() {
    static IdleHandles* const idle = new IdleHandles;
    return *idle;
}

CURL* TakeIdle() {
    IdleHandles& idle = Idle();
    const std::lock_guard<std::mutex> lock(idle.mutex);
    if (idle.handles.empty()) return nullptr;
    CURL* curl = idle.handles.back();
    idle.handles.pop_back();
    return curl;
}

}  // namespace

CurlHandle::CurlHandle() : curl_(TakeIdle()) {
    if (!curl_) curl_ = curl_easy_init();
}

CurlHandle::~CurlHandle() {
    if (!curl_) return;
    // No option may point into the request that has ended (its header lines,
    // its body, its error buffer).
    curl_easy_reset(curl_);
    IdleHandles& idle = Idle();
    {
        const std::lock_guard<std::mutex> lock(idle.mutex);
        if (idle.handles.size() < kMostIdle) {
            idle.handles.push_back(curl_);
            return;
        }
    }
    curl_easy_cleanup(curl_);
}

}  // namespace vask
