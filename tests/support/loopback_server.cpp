/*
 * Listens on a loopback port and runs the test's script once for each accepted connection. The
 * acceptor thread hands every socket to a Serve thread of its own, which reads the request,
 * records it and then lets the script answer through a ServerConnection. One mutex and one
 * condition variable cover both the request list and the stop flag, so a waiter may wake for the
 * other's change and tests its own condition again. Waits for input here last at most 100 ms at a
 * time, so that the threads soon notice a stop.
 */
#include "support/loopback_server.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace vask::test {

namespace {

std::string Lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reads the request head and a body of Content-Length bytes, each wait
// bounded: a client that sends no HTTP (or nothing) still gets its script.
CapturedRequest ReadRequest(SocketHandle socket, const LoopbackServer& server) {
    // Ends when the request is complete, the peer closes or fails, the server stops, or 20 waits
    // of 100 ms in a row bring nothing (about 2 seconds). Whatever came by then is returned;
    // without an empty line, head and body stay empty and only raw is filled.
    CapturedRequest request;
    char buffer[65536];
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = 0;
    for (int quietRounds = 0; quietRounds < 20 && !server.Stopping();) {
        // The 4 is the empty line's "\r\n\r\n": with headEnd 40 and a Content-Length of 5, the
        // request is complete at 49 bytes.
        if (headEnd != std::string::npos && request.raw.size() >= headEnd + 4 + wanted) break;
        const int got = ReceiveWithin(socket, buffer, sizeof buffer, 100);
        if (got == kReceiveTimedOut) {
            ++quietRounds;
            continue;
        }
        if (got <= 0) break;
        quietRounds = 0;
        request.raw.append(buffer, static_cast<std::size_t>(got));
        if (headEnd == std::string::npos) {
            headEnd = request.raw.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                // Keeps the last header's own "\r\n", so that HeaderLines finds an end for every
                // line.
                request.head = request.raw.substr(0, headEnd + 2);
                const std::string length = request.Header("Content-Length");
                wanted = 0;
                // Stops at the first character that is no digit; a missing header gives "" and so
                // a body length of 0.
                for (char c : length) {
                    if (c < '0' || c > '9' || wanted > (1u << 30)) break;
                    wanted = wanted * 10 + static_cast<std::size_t>(c - '0');
                }
            }
        }
    }
    if (headEnd != std::string::npos) request.body = request.raw.substr(headEnd + 4);
    return request;
}

}  // namespace

std::string CapturedRequest::RequestLine() const { return head.substr(0, head.find("\r\n")); }

std::vector<std::string> CapturedRequest::HeaderLines() const {
    std::vector<std::string> lines;
    std::size_t start = head.find("\r\n");
    if (start == std::string::npos) return lines;
    // Skips the request line, which ends at the first "\r\n".
    start += 2;
    while (start < head.size()) {
        const auto end = head.find("\r\n", start);
        lines.push_back(head.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string CapturedRequest::Header(const std::string& name) const {
    // The colon is part of the comparison, so "Content" does not match "Content-Length: 5".
    const std::string wanted = Lower(name) + ":";
    for (const auto& line : HeaderLines()) {
        if (Lower(line.substr(0, wanted.size())) == wanted) {
            auto value = line.substr(wanted.size());
            while (!value.empty() && value[0] == ' ') value.erase(0, 1);
            return value;
        }
    }
    return {};
}

bool ServerConnection::Send(const std::string& bytes) {
    return Open() && SendAll(socket_, bytes.data(), bytes.size());
}

bool ServerConnection::Pause(int ms) { return server_.PauseUnlessStopping(ms); }

bool ServerConnection::WaitForClientClose(int ms) {
    if (!Open()) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char block[4096];
    while (!server_.Stopping()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Short slices let the loop see a stop before the deadline; received bytes are dropped and
        // do not extend the deadline.
        const int n = ReceiveWithin(socket_, block, sizeof block, static_cast<int>(std::min<long long>(left.count(), 100)));
        if (n == kReceiveClosed || n == kReceiveFailed) return true;
    }
    return false;
}

void ServerConnection::Reset() {
    if (!Open()) return;
    CloseWithReset(socket_);
    // Marks the connection as closed, so the Close that follows the script does nothing and the
    // handle is not closed twice.
    socket_ = kNoSocket;
}

void ServerConnection::Close() {
    if (!Open()) return;
    CloseGracefully(socket_);
    socket_ = kNoSocket;
}

LoopbackServer::LoopbackServer(Script script) : script_(std::move(script)) {
    listener_ = ListenOnLoopback(port_);
    if (listener_ == kNoSocket) throw std::runtime_error("loopback server: cannot listen");
    // Started last, because AcceptLoop uses listener_ at once.
    acceptor_ = std::thread(&LoopbackServer::AcceptLoop, this);
}

LoopbackServer::~LoopbackServer() {
    {
        // The flag changes under the mutex so that a thread in PauseUnlessStopping can't miss the
        // notification between its check and its wait.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The acceptor ends first: after that nobody adds to connections_, and the loop can join them
    // without the lock, which Serve itself needs to finish.
    acceptor_.join();
    for (auto& connection : connections_) connection.join();
    CloseSocket(listener_);
}

std::string LoopbackServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<CapturedRequest> LoopbackServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool LoopbackServer::WaitForRequests(std::size_t count, int ms) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return requests_.size() >= count; });
}

bool LoopbackServer::PauseUnlessStopping(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for gives the predicate's value, so a stop makes this false and a full pause makes it
    // true.
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

LoopbackServer::Script LoopbackServer::Reply(const std::string& body, const std::vector<std::string>& headerLines,
                                             const std::string& statusLine) {
    // Captures copies, since the script runs long after Reply's arguments are gone. A body "ok"
    // with the defaults sends "HTTP/1.1 200 OK", "Content-Length: 2", an empty line and "ok".
    return [=](ServerConnection& connection, const CapturedRequest&) {
        std::string reply = statusLine + "\r\n";
        for (const auto& line : headerLines) reply += line + "\r\n";
        reply += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        reply += body;
        connection.Send(reply);
    };
}

void LoopbackServer::AcceptLoop() {
    while (!stopping_) {
        const SocketHandle socket = AcceptWithin(listener_, 100);
        if (socket == kNoSocket) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.emplace_back(&LoopbackServer::Serve, this, socket);
    }
}

void LoopbackServer::Serve(SocketHandle socket) {
    CapturedRequest request = ReadRequest(socket, *this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the script runs, so a test can wait for a request whose reply is still
        // stalled.
        requests_.push_back(request);
    }
    changed_.notify_all();
    ServerConnection connection(*this, socket);
    // An exception that left a thread's function would end the whole test program.
    try {
        script_(connection, request);
    } catch (...) {
    }
    connection.Close();
}

}  // namespace vask::test
