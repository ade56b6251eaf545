#pragma once
// Running one request of the client to its end, and mapping how it ended to
// the client's reply or error.
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "http/http_errors.h"
#include "http/redirect.h"
#include "http/request_address.h"
#include "http/tiehttp.h"
#include "http/transport/transport.h"

namespace vask {

// "wininet error # N : (Name)": a failure of the HTTP stack.
TIEHTTPError StackError(int number);

// "tiehttp error: " and the catalogue's text with its values: a failure of
// the client's own.
TIEHTTPError ClientError(HttpErrorCode code, std::initializer_list<std::string> values = {});

struct RequestReply {
    std::string headers;
    std::vector<std::string> cookies;  // the value of each Set-Cookie header
    std::vector<std::string> lines;    // the body, decoded, in the program's 8-bit text
    std::optional<Redirect> redirect;  // a reply that redirects: its body is not decoded
};

// Runs the request on a worker thread and waits for it in slices, giving it
// up once the time limit has passed: then the reply is empty and nothing is
// thrown. Every other failure throws TIEHTTPError.
// The request is copied: a redirect sends it again.
RequestReply RunRequest(TransportRequest request, int timeoutSeconds, const RequestAddress& address);

}  // namespace vask
