#pragma once
// The upload script's usual answers over TLS on a free loopback port, one
// connection after the other, for the HTTPS benchmark. TLS 1.3 session
// tickets are issued, so a client may resume its sessions.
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

private:
    void Serve();
    void ServeConnection(int socket);

    SSL_CTX* context_ = nullptr;
    test::SocketHandle listener_ = test::kNoSocket;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace vask::bench
