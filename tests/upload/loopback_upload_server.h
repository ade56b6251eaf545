#pragma once
// A raw HTTP server on a free loopback port that plays the upload script's
// part and the network's faults: for each request a handler, told the
// request's number (from 1) and its head, chooses the reply or the fault.
// Connections are served one after the other, as the upload sends them; a
// head that its body never follows (a request opened ahead and closed unsent)
// is no request.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "support/sockets.h"

namespace vask::test {

enum class Fault {
    None,               // send the reply
    ResetInBody,        // read half of the body, then reset the connection
    CloseWithoutReply,  // read the request, then close without a byte
    Silence,            // read the request and answer nothing until the client gives up
    StopServer,         // read the request, then close it and stop listening
};

struct Answer {
    Answer(Fault f = Fault::None, std::string reply = {}) : fault(f), raw(std::move(reply)) {}
    Fault fault;
    std::string raw;  // the reply's bytes as sent: status line, header lines, body
    // When set, the reply is made from the request's body instead.
    std::function<std::string(const std::string& body)> replyTo;
};

// The Content-Length of a request's head (its lines, each ended by CR LF);
// 0 when it has none.
std::size_t ContentLength(const std::string& head);

// A plain reply: status 200 (or the one given) and the body as it is.
std::string HttpReply(const std::string& body, int status = 200);

// The upload script's usual answer: "END" to a save request, else "OK".
std::string UploadScriptReply(const std::string& body);

class LoopbackUploadServer {
public:
    using Handler = std::function<Answer(int number, const std::string& head)>;

    explicit LoopbackUploadServer(Handler handler);
    ~LoopbackUploadServer();
    LoopbackUploadServer(const LoopbackUploadServer&) = delete;
    LoopbackUploadServer& operator=(const LoopbackUploadServer&) = delete;

    std::string ServerBase() const;
    std::string UploadUrl() const { return ServerBase() + "/vask/upload.php"; }
    int RequestCount() const { return requests_; }

private:
    void Serve();
    void ServeConnection(test::SocketHandle connection);

    Handler handler_;
    test::SocketHandle listener_ = test::kNoSocket;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace vask::test
