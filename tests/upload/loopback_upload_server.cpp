/*
 * Answers HTTP requests on a thread of its own, one connection at a time and one request per
 * connection. For each, it reads the head, asks the handler for an answer, takes in as much of the
 * body as that answer calls for, and then replies or breaks the connection. The stop flag and the
 * request count are atomic because the test's thread uses them too; the listener is left to the
 * serving thread until that thread has been joined.
 */
#include "loopback_upload_server.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "support/sockets.h"

namespace vask::test {
namespace {

using test::kNoSocket;
using test::SocketHandle;

// Each wait for the network is this short, so that a stop is seen soon.
constexpr int kWaitMs = 100;

}  // namespace

// Searching a lower-case copy finds the header in any spelling, and the leading CR LF keeps the
// name from matching in the middle of a line. The 17 is the length of the searched text; stoul
// then skips the blank and stops at the CR, so "Content-Length: 42" gives 42.
std::size_t ContentLength(const std::string& head) {
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t at = lower.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : std::stoul(lower.substr(at + 17));
}

std::string HttpReply(const std::string& body, int status) {
    return "HTTP/1.0 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Matches the whole form field, from its name over the blank line to its value, so the word save
// elsewhere in the body, such as in a file name, does not count.
std::string UploadScriptReply(const std::string& body) {
    return HttpReply(body.find("name=\"cmd\"\r\n\r\nsave\r\n") != std::string::npos ? "END" : "OK");
}

LoopbackUploadServer::LoopbackUploadServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = test::ListenOnLoopback(port_);
    if (listener_ == kNoSocket) throw std::runtime_error("cannot listen on loopback");
    // Started last, since Serve needs the listener, and a constructor that throws earlier leaves
    // no running thread behind.
    thread_ = std::thread([this] { Serve(); });
}

LoopbackUploadServer::~LoopbackUploadServer() {
    stopping_ = true;
    // The join comes before the listener is touched: Serve may still be waiting on it, or may have
    // closed it for StopServer.
    thread_.join();
    if (listener_ != kNoSocket) test::CloseSocket(listener_);
}

std::string LoopbackUploadServer::ServerBase() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackUploadServer::Serve() {
    while (!stopping_ && listener_ != kNoSocket) {
        const SocketHandle connection = test::AcceptWithin(listener_, kWaitMs);
        if (connection != kNoSocket) ServeConnection(connection);
    }
}

void LoopbackUploadServer::ServeConnection(SocketHandle connection) {
    std::string received;
    std::vector<char> block(65536);
    // Reads until the stop flag or the peer ends; false when the request ended early.
    auto readUntil = [&](std::size_t size) {
        // The size counts everything received on this connection, head included, not the bytes
        // still to come.
        while (received.size() < size && !stopping_) {
            const int n = test::ReceiveWithin(connection, block.data(), block.size(), kWaitMs);
            if (n == test::kReceiveTimedOut) continue;
            if (n <= 0) return false;
            received.append(block.data(), static_cast<std::size_t>(n));
        }
        return received.size() >= size;
    };
    std::size_t headEnd;
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        // One byte more than is held means any new data at all; the search for the blank line is
        // then repeated.
        if (!readUntil(received.size() + 1)) {
            test::CloseSocket(connection);
            return;
        }
    }
    const std::string head = received.substr(0, headEnd + 4);
    const std::size_t total = head.size() + ContentLength(head);
    // A head that its body never follows is no request: a request opened
    // ahead and closed unsent.
    if (total > head.size() && !readUntil(head.size() + 1) && received.size() == head.size()) {
        test::CloseSocket(connection);
        return;
    }
    Answer answer;
    try {
        // Counted before the handler runs, so the first request is number 1.
        answer = handler_(++requests_, head);
    } catch (const std::exception& e) {
        // The test's own handler failed: the request goes unanswered, so the test sees it.
        std::fprintf(stderr, "loopback server handler: %s\n", e.what());
        answer = Answer(Fault::CloseWithoutReply);
    }

    if (answer.fault == Fault::ResetInBody) {
        // With a head of 200 bytes and a body of 1000 this waits for 700 bytes, so the reset falls
        // while the client may still be sending.
        readUntil(head.size() + (total - head.size()) / 2);
        test::CloseWithReset(connection);
        return;
    }
    readUntil(total);
    switch (answer.fault) {
        case Fault::None: {
            // A replyTo function wins over raw and is given the body without the head.
            const std::string raw = answer.replyTo ? answer.replyTo(received.substr(head.size())) : answer.raw;
            test::SendAll(connection, raw.data(), raw.size());
            test::CloseSocket(connection);
            return;
        }
        case Fault::Silence:
            // Until the client gives the request up and closes its end.
            while (!stopping_) {
                // Whatever arrives is thrown away, and a timeout only leads back to the stop flag.
                const int n = test::ReceiveWithin(connection, block.data(), block.size(), kWaitMs);
                if (n == test::kReceiveClosed || n == test::kReceiveFailed) break;
            }
            test::CloseSocket(connection);
            return;
        case Fault::StopServer:
            // The listener closes before the reset, so a client that retries at once finds nobody
            // listening.
            test::CloseSocket(listener_);
            listener_ = kNoSocket;
            test::CloseWithReset(connection);
            return;
        default:
            test::CloseSocket(connection);
            return;
    }
}

}  // namespace vask::test
