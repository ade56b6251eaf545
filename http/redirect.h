#pragma once
// The redirects the client follows itself: the HTTP stack follows none, so
// that every target is checked before a byte goes to it.
#include <functional>
#include <optional>
#include <string>

#include "http/request_address.h"

namespace vask {

// Redirects followed for one request; one more fails it with 12156.
constexpr int kMaxRedirects = 10;

struct Redirect {
    int status = 0;        // 301, 302, 303, 307 or 308
    std::string location;  // the Location header's value, as received
};

// The redirect a reply's header block asks for, or nothing: any other
// status, or no Location, is a reply like any other.
std::optional<Redirect> RedirectOf(const std::string& headerBlock);

// The address that a Location names, relative to the address it came from:
// absolute, without scheme ("//host/..."), from the root ("/..."), or
// relative to the base's folder. The fragment is dropped.
std::string ResolveLocation(const RequestAddress& base, const std::string& location);

// True when following the redirect would send the request again as a GET
// without its body: 301, 302 and 303 after a POST.
bool DropsTheBody(const std::string& method, int status);

// Asked before a redirect is followed, with the target's scheme ("http" or
// "https"), host (IPv6 without brackets) and port: why it may not be
// followed, or empty when it may.
using RedirectCheck = std::function<std::string(const std::string& scheme, const std::string& host, int port)>;

// Whether a redirect is followed, and where to.
struct RedirectDecision {
    // The next request's address; its host is the one a refusal names.
    RequestAddress target;
    // Refused as a failure of the HTTP stack: its number; else 0.
    int stackError = 0;
    // Refused by a rule of the client's or by the check: why; else empty.
    // From https to http both are set, the reason for the event alone.
    std::string refusal;

    bool Followed() const { return stackError == 0 && refusal.empty(); }
};

// The one place that decides whether a redirect is followed, by every rule in
// turn: at most kMaxRedirects for one request (`followedBefore` counts
// those already followed), a target address the client speaks, never from
// https to http, never a POST's body dropped, and last the caller's check.
RedirectDecision DecideRedirect(const RequestAddress& from, const std::string& method, const Redirect& redirect,
                                int followedBefore, const RedirectCheck& check);

}  // namespace vask
