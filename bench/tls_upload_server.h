#pragma once
// The upload script's usual answers over TLS on a free loopback port, for the
// HTTPS benchmark. Each connection is served on a thread of its own, as a web
// server serves them, so that a client's handshake for a later request goes
// on while an earlier request is answered. TLS 1.3 session tickets are
// issued, so a client may resume its sessions.
#include <openssl/ssl.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/sockets.h"

namespace vask::bench {

class TlsUploadServer {
public:
    // Throws std::runtime_error when the certificate, key or port fails.
    TlsUploadServer(const std::string& certificateFile, const std::string& keyFile);
    ~TlsUploadServer();
    TlsUploadServer(const TlsUploadServer&) = delete;
    TlsUploadServer& operator=(const TlsUploadServer&) = delete;

    int Port() const { return port_; }
    // Requests answered after their whole body: the script's runs.
    int ScriptRuns() const { return scriptRuns_.load(); }

private:
    void Serve();
    void ServeConnection(int socket);

    SSL_CTX* context_ = nullptr;
    test::SocketHandle listener_ = test::kNoSocket;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> scriptRuns_{0};
    std::atomic<int> serving_{0};  // connections whose thread runs; the server waits for them when it ends
    std::thread thread_;
};

}  // namespace vask::bench
