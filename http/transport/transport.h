#pragma once
// The one seam between the HTTP client and an HTTP stack: libcurl on Linux,
// WinINet on Windows. The client runs Perform on its worker thread; all else
// (the form, the body bytes, decoding, the time limit, the messages) is the
// client's own.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "http/http_errors.h"

namespace vask {

struct TransportRequest {
    std::string method;                    // "GET" or "POST"
    bool tls = false;                      // https, or port 443
    std::string host;
    int port = 80;
    std::string target;                    // the request target, such as "/vask/upload.php"
    std::string userAgent;                 // "tiehttp"
    std::vector<std::string> headerLines;  // the client's own lines, without line ends
    std::string body;
    // Another request to the same server follows this one at once: its
    // connection may be set up while this one runs (never before it, and
    // still one request a connection).
    bool anotherFollows = false;
    // When known, the body lengths of the requests that follow, in order:
    // a transport that sends a request's header lines ahead, or prepares a
    // request of that length ahead, needs them.
    std::vector<std::size_t> followingBodySizes;
};

// The most a transport reads from the stack and hands on at once.
constexpr std::size_t kBodyBlockSize = 32768;

// Told, on the worker thread, what arrives.
class TransportEvents {
public:
    virtual ~TransportEvents() = default;
    // The reply's status line and header lines, each ended by CR LF. May
    // come more than once (a redirect followed, an interim reply); the last
    // block is the reply's.
    virtual void OnHeaders(const std::string& headerBlock) = 0;
    // A block of the body, at most kBodyBlockSize bytes. False stops the
    // transfer.
    virtual bool OnBody(const char* data, std::size_t size) = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Sends the request and reads the reply to its end. Returns 0 then, or
    // the WinINet error number of the failure (12007, 12029, ...), or one of
    // the kTransportNo... values when the stack refuses one of its steps
    // (http_errors.h). After Abort, or after OnBody returned
    // false, it returns soon with whatever number (the client ignores it).
    virtual int Perform(const TransportRequest& request, TransportEvents& events) = 0;
    // From another thread: makes a running Perform return soon. Safe at any
    // time, before, during or after Perform.
    virtual void Abort() = 0;
};

// A transport for one request. What outlives it is the stack's: libcurl's
// easy handles with their DNS cache (curl_handle), the process's cookies and
// TLS sessions, and at most one connection opened ahead for the next request
// (curl_connection_ahead) or over TLS at most two transfers held for the next
// two (curl_held_transfer); every connection still carries one request.
std::unique_ptr<Transport> MakeTransport();

// Called when a client is created, for what the stack needs set process-wide.
void PrepareTransport();

// Closes the connections opened ahead for requests that will not come
// (nothing when there are none); one that a request still running opens
// afterwards is closed at once too.
void CloseConnectionAhead();

}  // namespace vask
