#include "http/transport/wininet_connection_ahead.h"

#include <deque>
#include <mutex>
#include <set>
#include <utility>

#include "platform/wait_lock.h"

namespace vask {
namespace {

// A request opened ahead waits for the one before it, a round trip or a few,
// and on a busy machine or server seconds: its header lines have reached the
// server, which runs its script for it, with no form, when it is closed
// unsent. One that waited longer than this is closed unsent all the same,
// at half the time limit for a request's body of the strictest server in
// use (Apache's 20 s), before that limit could end it.
constexpr std::chrono::seconds kLongestHold{10};

struct Held {
    WaitLock mutex;
    std::uint64_t generation = 0;
    std::uint64_t cookies = 0;
    std::deque<std::unique_ptr<HeldRequest>> requests;  // oldest first
    std::set<std::pair<std::string, int>> withoutTls;    // host and port
};

// Never freed: a request given up by its client may still open a request
// ahead while the process ends.
Held& TheHeld() {
    static Held* const held = new Held;
    return *held;
}

std::uint64_t CookiesSet() {
    Held& held = TheHeld();
    const std::lock_guard<WaitLock> lock(held.mutex);
    return held.cookies;
}

}  // namespace

RequestHead RequestHead::Of(const TransportRequest& request) {
    return RequestHead{request.method, request.tls,       request.host,        request.port,
                       request.target, request.userAgent, request.headerLines, request.body.size()};
}

bool RequestHead::operator==(const RequestHead& other) const {
    return method == other.method && tls == other.tls && host == other.host && port == other.port &&
           target == other.target && userAgent == other.userAgent && headerLines == other.headerLines &&
           bodySize == other.bodySize;
}

HeldRequest::HeldRequest(WininetExchange* exchange, const TransportRequest& like, std::size_t bodySize)
    : exchange_(exchange), handles_(like, *exchange), head_(RequestHead::Of(like)) {
    head_.bodySize = bodySize;
}

bool HeldRequest::ReadyForBody() const {
    if (!head_.tls) return true;
    DWORD flags = 0;
    DWORD size = sizeof flags;
    return InternetQueryOptionA(request(), INTERNET_OPTION_SECURITY_FLAGS, &flags, &size) &&
           (flags & SECURITY_FLAG_SECURE) != 0;
}

std::unique_ptr<HeldRequest> HeldRequest::Open(const TransportRequest& like, std::size_t bodySize) {
    WininetExchange* exchange = WininetExchange::Create();
    if (!exchange) return nullptr;
    std::unique_ptr<HeldRequest> held(new HeldRequest(exchange, like, bodySize));
    if (held->handles_.Failure() != 0) return nullptr;
    held->cookies_ = CookiesSet();
    held->opened_ = std::chrono::steady_clock::now();

    WininetExchange& e = held->exchange();
    for (const std::string& line : like.headerLines) e.headerLines += line + "\r\n";
    e.head = INTERNET_BUFFERSA{};
    e.head.dwStructSize = sizeof e.head;
    e.head.lpcszHeader = e.headerLines.c_str();
    e.head.dwHeadersLength = static_cast<DWORD>(e.headerLines.size());
    e.head.dwHeadersTotal = e.head.dwHeadersLength;
    e.head.dwBufferTotal = static_cast<DWORD>(bodySize);  // the Content-Length sent
    ResetEvent(e.completed());
    if (HttpSendRequestExA(held->request(), &e.head, nullptr, 0, reinterpret_cast<DWORD_PTR>(&e))) return held;
    if (GetLastError() != ERROR_IO_PENDING) return nullptr;
    held->sendPending_ = true;
    return held;
}

std::uint64_t ConnectionAheadGeneration() {
    Held& held = TheHeld();
    const std::lock_guard<WaitLock> lock(held.mutex);
    return held.generation;
}

std::size_t HeldRequestCount() {
    Held& held = TheHeld();
    const std::lock_guard<WaitLock> lock(held.mutex);
    return held.requests.size();
}

bool KeepHeldRequest(std::unique_ptr<HeldRequest> request, std::uint64_t generation, std::size_t most) {
    Held& held = TheHeld();
    {
        const std::lock_guard<WaitLock> lock(held.mutex);
        if (generation == held.generation && held.requests.size() < most) {
            held.requests.push_back(std::move(request));
            return true;
        }
    }
    return false;  // closed here, outside the lock
}

std::unique_ptr<HeldRequest> TakeHeldRequest(const RequestHead& head) {
    Held& held = TheHeld();
    std::deque<std::unique_ptr<HeldRequest>> unsent;  // closed outside the lock
    std::unique_ptr<HeldRequest> taken;
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard<WaitLock> lock(held.mutex);
        while (!held.requests.empty() && !taken) {
            std::unique_ptr<HeldRequest> oldest = std::move(held.requests.front());
            held.requests.pop_front();
            if (oldest->head() == head && oldest->cookies() == held.cookies && now - oldest->opened() < kLongestHold)
                taken = std::move(oldest);
            else
                unsent.push_back(std::move(oldest));
        }
    }
    return taken;
}

void NoteCookieSet() {
    Held& held = TheHeld();
    const std::lock_guard<WaitLock> lock(held.mutex);
    ++held.cookies;
}

bool OpensAhead(const TransportRequest& request) {
    if (!request.tls) return true;
    Held& held = TheHeld();
    const std::lock_guard<WaitLock> lock(held.mutex);
    return held.withoutTls.count({request.host, request.port}) == 0;
}

void NoteOpenedWithoutTls(const RequestHead& head) {
    Held& held = TheHeld();
    const std::lock_guard<WaitLock> lock(held.mutex);
    held.withoutTls.insert({head.host, head.port});
}

void CloseHeldRequests() {
    Held& held = TheHeld();
    std::deque<std::unique_ptr<HeldRequest>> unsent;  // closed outside the lock
    {
        const std::lock_guard<WaitLock> lock(held.mutex);
        unsent.swap(held.requests);
    }
}

void CloseConnectionAhead() {
    Held& held = TheHeld();
    std::deque<std::unique_ptr<HeldRequest>> unsent;  // closed outside the lock
    {
        const std::lock_guard<WaitLock> lock(held.mutex);
        ++held.generation;
        unsent.swap(held.requests);
    }
}

}  // namespace vask
