#include "http/transport/curl_held_transfer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "http/transport/curl_exchange.h"
#include "http/transport/curl_handle.h"

namespace vask {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMostHeld = 2;
// A connection left waiting longer is one a server may end at any moment.
constexpr auto kMostWait = std::chrono::seconds(3);
constexpr auto kClosingWait = std::chrono::seconds(1);

enum class Phase {
    Opening,  // connecting, or waiting in the pre-request callback
    Claimed,  // a request has taken it
    Dropped,  // to end before it sends a byte
};

struct Held {
    Held(const TransportRequest& request, std::size_t size) : like(request), bodySize(size), opened(Clock::now()) {
        like.body.clear();
        like.followingBodySizes.clear();
    }

    TransportRequest like;  // the head its request must have
    const std::size_t bodySize;
    const Clock::time_point opened;

    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::Opening;
    std::vector<curl_socket_t> sockets;  // open now
    // Of the request that took it, set when it is claimed.
    const TransportRequest* request = nullptr;
    const std::atomic<bool>* aborted = nullptr;
    std::uint64_t generation = 0;
    CurlReplySink sink;
    std::size_t bodySent = 0;
    bool released = false;  // its request was let go
    bool ended = false;
    CURLcode code = CURLE_OK;
    char detail[CURL_ERROR_SIZE] = "";

    bool Fits(const TransportRequest& r) const {
        return r.method == like.method && r.tls == like.tls && r.host == like.host && r.port == like.port &&
               r.target == like.target && r.userAgent == like.userAgent && r.headerLines == like.headerLines &&
               r.body.size() == bodySize;
    }

    // Under the lock: a transfer still connecting fails at once.
    void DropLocked() {
        if (phase != Phase::Opening) return;
        phase = Phase::Dropped;
        for (const curl_socket_t socket : sockets) shutdown(socket, SHUT_RDWR);
        changed.notify_all();
    }
};

struct HeldList {
    std::mutex mutex;
    std::uint64_t generation = 0;
    std::deque<std::shared_ptr<Held>> held;  // in the order of the requests they are for
};

// Never freed: a request given up by its client may still start or take a
// held transfer while the process ends.
HeldList& TheList() {
    static HeldList* const list = new HeldList;
    return *list;
}

// Neither closed nor reset by the server since its handshake. Data may wait
// (TLS session tickets); a reply of the server's own, such as a 408, comes
// with its close.
bool Usable(curl_socket_t socket) {
    pollfd polled{socket, POLLIN | POLLRDHUP, 0};
    if (poll(&polled, 1, 0) < 0 || (polled.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) return false;
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

curl_socket_t OpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto& held = *static_cast<Held*>(user);
    const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket == CURL_SOCKET_BAD) return socket;
    const std::lock_guard<std::mutex> lock(held.mutex);
    if (held.phase == Phase::Dropped) {
        close(socket);
        return CURL_SOCKET_BAD;
    }
    held.sockets.push_back(socket);
    return socket;
}

int CloseSocket(void* user, curl_socket_t socket) {
    auto& held = *static_cast<Held*>(user);
    {
        const std::lock_guard<std::mutex> lock(held.mutex);
        held.sockets.erase(std::remove(held.sockets.begin(), held.sockets.end(), socket), held.sockets.end());
    }
    return close(socket);
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& held = *static_cast<Held*>(user);
    const std::lock_guard<std::mutex> lock(held.mutex);
    if (held.phase == Phase::Dropped) return 1;
    return held.phase == Phase::Claimed && held.aborted->load() ? 1 : 0;
}

// Connected, and over TLS the handshake done: waits for the request that
// takes it, and lets the request be built only then.
int Connected(void* user, char*, char*, int, int) {
    auto& held = *static_cast<Held*>(user);
    std::unique_lock<std::mutex> lock(held.mutex);
    held.changed.wait_until(lock, held.opened + kMostWait, [&] { return held.phase != Phase::Opening; });
    if (held.phase != Phase::Claimed) {
        held.phase = Phase::Dropped;
        return CURL_PREREQFUNC_ABORT;
    }
    // The one socket left open is the connection's: those of other
    // addresses tried beside it have been closed.
    if (held.aborted->load() || held.sockets.size() != 1 || !Usable(held.sockets.front()))
        return CURL_PREREQFUNC_ABORT;
    held.released = true;
    const TransportRequest& request = *held.request;
    const std::uint64_t generation = held.generation;
    lock.unlock();
    // The request that takes this one starts those that follow it.
    HoldTransfersAhead(request, generation);
    return CURL_PREREQFUNC_OK;
}

size_t ReadBody(char* buffer, size_t size, size_t count, void* user) {
    auto& held = *static_cast<Held*>(user);
    const std::string& body = held.request->body;
    const size_t part = std::min(size * count, body.size() - held.bodySent);
    std::memcpy(buffer, body.data() + held.bodySent, part);
    held.bodySent += part;
    return part;
}

void RunHeld(const std::shared_ptr<Held>& held) {
    CURLcode code = CURLE_FAILED_INIT;
    {
        const CurlHandle handle;
        CurlRequestText text;
        CURL* const curl = handle.get();
        if (curl && text.Make(held->like)) {
            SetExchangeOptions(curl, held->like, text, held->detail, held->sink);
            // The body, whose length the head tells, is read when the request
            // that takes the transfer sends it.
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(held->bodySize));
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadBody);
            curl_easy_setopt(curl, CURLOPT_READDATA, held.get());
            curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
            curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, held.get());
            curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &CloseSocket);
            curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, held.get());
            curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Connected);
            curl_easy_setopt(curl, CURLOPT_PREREQDATA, held.get());
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, held.get());
            code = curl_easy_perform(curl);
        }
    }
    const std::lock_guard<std::mutex> lock(held->mutex);
    held->code = code;
    held->ended = true;
    held->changed.notify_all();
}

// Under the list's lock.
void DropAllLocked(HeldList& list) {
    for (const auto& held : list.held) {
        const std::lock_guard<std::mutex> lock(held->mutex);
        held->DropLocked();
    }
    list.held.clear();
}

void DropAll() {
    HeldList& list = TheList();
    const std::lock_guard<std::mutex> lock(list.mutex);
    DropAllLocked(list);
}

// The first held transfer that `request` fits; those held before it are
// dropped, and all of them when none fits.
std::shared_ptr<Held> TakeFitting(const TransportRequest& request) {
    HeldList& list = TheList();
    const std::lock_guard<std::mutex> lock(list.mutex);
    while (!list.held.empty()) {
        std::shared_ptr<Held> held = std::move(list.held.front());
        list.held.pop_front();
        if (held->Fits(request)) return held;
        const std::lock_guard<std::mutex> heldLock(held->mutex);
        held->DropLocked();
    }
    return nullptr;
}

bool Claim(Held& held, const TransportRequest& request, TransportEvents& events, const std::atomic<bool>& aborted,
           std::uint64_t generation) {
    const std::lock_guard<std::mutex> lock(held.mutex);
    if (held.phase != Phase::Opening || held.ended || Clock::now() >= held.opened + kMostWait) {
        held.DropLocked();
        return false;
    }
    held.phase = Phase::Claimed;
    held.request = &request;
    held.aborted = &aborted;
    held.generation = generation;
    held.sink.events = &events;
    held.changed.notify_all();
    return true;
}

}  // namespace

std::uint64_t HeldTransferGeneration() {
    HeldList& list = TheList();
    const std::lock_guard<std::mutex> lock(list.mutex);
    return list.generation;
}

bool MayHoldTransfers(const TransportRequest& request) { return request.tls && request.method == "POST"; }

void HoldTransfersAhead(const TransportRequest& request, std::uint64_t generation) {
    if (!MayHoldTransfers(request) || !request.anotherFollows) return;
    const std::vector<std::size_t>& sizes = request.followingBodySizes;
    HeldList& list = TheList();
    const std::lock_guard<std::mutex> lock(list.mutex);
    if (generation != list.generation) return;
    for (std::size_t next = list.held.size(); next < std::min(kMostHeld, sizes.size()); ++next) {
        auto held = std::make_shared<Held>(request, sizes[next]);
        try {
            std::thread([held] { RunHeld(held); }).detach();
        } catch (const std::system_error&) {
            return;  // the requests connect as they come
        }
        list.held.push_back(std::move(held));
    }
}

bool SendOnHeldTransfer(const TransportRequest& request, TransportEvents& events, const std::atomic<bool>& aborted,
                        std::uint64_t generation, HeldOutcome& outcome) {
    const std::shared_ptr<Held> held = TakeFitting(request);
    if (!held || !Claim(*held, request, events, aborted, generation)) {
        // A request on a new connection must not find the server busy with
        // one opened for a request after it.
        DropAll();
        return false;
    }
    std::unique_lock<std::mutex> lock(held->mutex);
    held->changed.wait(lock, [&] { return held->ended; });
    // A send that failed before any reply came: the server cannot have had
    // the request whole.
    const bool unsent = held->code == CURLE_SEND_ERROR && held->sink.block.empty();
    if (!held->released || unsent) {
        lock.unlock();
        DropAll();
        return false;
    }
    outcome.code = held->code;
    outcome.detail = held->detail;
    lock.unlock();
    held->sink.End(outcome.code);
    return true;
}

void CloseHeldTransfers() {
    std::deque<std::shared_ptr<Held>> dropped;
    {
        HeldList& list = TheList();
        const std::lock_guard<std::mutex> lock(list.mutex);
        ++list.generation;
        dropped = list.held;
        DropAllLocked(list);
    }
    const Clock::time_point until = Clock::now() + kClosingWait;
    for (const auto& held : dropped) {
        std::unique_lock<std::mutex> lock(held->mutex);
        held->changed.wait_until(lock, until, [&] { return held->ended; });
    }
}

}  // namespace vask
