#pragma once
// A raw HTTP server on 127.0.0.1 for the client's tests: it captures every
// request's bytes and answers each connection by a script of the test, so
// that tests can play exact replies and faults (resets, silence, trickles,
// bytes that are no HTTP at all).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/sockets.h"

namespace vask::test {

struct CapturedRequest {
    std::string raw;   // every byte received before the script ran
    std::string head;  // request line and header lines, up to the empty line
    std::string body;  // the Content-Length bytes after it

    std::string RequestLine() const;
    // Header lines without their line ends, in the order received.
    std::vector<std::string> HeaderLines() const;
    // The value of the first header of that name (any case), or "".
    std::string Header(const std::string& name) const;
};

class LoopbackServer;

// One accepted connection, as the script sees it.
class ServerConnection {
public:
    ServerConnection(LoopbackServer& server, SocketHandle socket) : server_(server), socket_(socket) {}
    bool Send(const std::string& bytes);
    // Waits `ms`, or less when the server is stopping; false then.
    bool Pause(int ms);
    // Reads and drops what the client sends until it closes its end (or
    // resets); false when `ms` passed first or the server is stopping.
    bool WaitForClientClose(int ms);
    // Closes at once with a reset; the server closes nothing more.
    void Reset();
    // Ends the reply the orderly way (the default after the script).
    void Close();
    bool Open() const { return socket_ != kNoSocket; }

private:
    LoopbackServer& server_;
    SocketHandle socket_;
};

class LoopbackServer {
public:
    using Script = std::function<void(ServerConnection&, const CapturedRequest&)>;

    // Answers every connection with `script`.
    explicit LoopbackServer(Script script);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by `path`.
    std::string Url(const std::string& path) const;
    std::vector<CapturedRequest> Requests() const;
    // Waits up to `ms` until `count` requests have come; false otherwise.
    bool WaitForRequests(std::size_t count, int ms) const;

    // A script for a complete reply: the status line, the header lines
    // given, Content-Length and the body.
    static Script Reply(const std::string& body, const std::vector<std::string>& headerLines = {},
                        const std::string& statusLine = "HTTP/1.1 200 OK");

    bool Stopping() const { return stopping_; }
    // Used by connections: waits on the server's stop signal.
    bool PauseUnlessStopping(int ms);

private:
    void AcceptLoop();
    void Serve(SocketHandle socket);

    Script script_;
    SocketHandle listener_ = kNoSocket;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<CapturedRequest> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace vask::test
