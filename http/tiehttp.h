#pragma once
// TIEHTTP: the HTTP client of the dictation upload. One object per series of
// requests; each Execute runs one request on a worker thread of its own while
// the caller waits, and leaves the reply body in ResponseLines.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/redirect.h"

namespace vask {

struct RequestAddress;
struct TransportRequest;

// Every failure of a request: "wininet error # ..." for the HTTP stack,
// "tiehttp error: ..." for the client's own, and the few plain texts of the
// settings and the address.
class TIEHTTPError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TIEHTTP {
public:
    TIEHTTP();
    ~TIEHTTP();
    TIEHTTP(const TIEHTTP&) = delete;
    TIEHTTP& operator=(const TIEHTTP&) = delete;

    // The address of the last Execute, with "http://" put in front when it
    // held no "://".
    const std::string& URL() const;

    // The host the last Execute's request was sent to in the end, after the
    // redirects it followed; empty when it failed before a request was made.
    const std::string& FinalHost() const;
    // Every host the last Execute's request went to, the first one and each
    // redirect's target, in order and each once: all of them had its body.
    const std::vector<std::string>& ReachedHosts() const;

    // True when the last Execute failed because a redirect was refused (by
    // the check, or by a rule below): waiting will not make it go.
    bool RedirectRefused() const;

    // "GET" (the default) or "POST", stored in upper case.
    const std::string& RequestMethod() const;
    void SetRequestMethod(const std::string& method);

    // True also sets the method to "POST"; the body is then a multipart form.
    bool MultipartPOST() const;
    void SetMultipartPOST(bool on);

    // Seconds without progress before a request is given up; 0 or less: no
    // limit. Default 90.
    int Timeout() const;
    void SetTimeout(int seconds);

    // Asked before each redirect is followed, with the target's scheme, host
    // and port; a target it refuses fails the request before anything is
    // sent there. Without one, every http and https target is followed.
    // Either way a redirect never goes from https to http, never drops a
    // POST's body (301, 302, 303 after a POST), and at most kMaxRedirects are
    // followed (DecideRedirect).
    void SetRedirectCheck(RedirectCheck check);

    // The body of a POST outside multipart mode, sent as given.
    const std::string& PostStr() const;
    void SetPostStr(const std::string& body);

    // "tiehttp", fixed.
    const std::string& UserAgent() const;
    // Sent with every request: "Accept-Encoding: gzip, deflate".
    const std::vector<std::string>& ExtraHeaderLines() const;
    // Follows from the method and MultipartPOST; empty for GET.
    std::string ContentType() const;

    // Form entries, kept in the order of adding; a name already present
    // (same letters, same case) has its entry replaced in place. Both need
    // MultipartPOST; otherwise the next Execute fails without sending.
    void AddFormField(const std::string& name, const std::string& value);
    // Reads the whole file now. A file that can't be read throws
    // std::runtime_error naming the file and the reason; nothing is added.
    void AddFormFile(const std::string& name, const std::string& path);

    // Tells the client that another request to the same server follows the
    // next Execute at once, so that the next one's connection may be set up
    // while this one runs. Holds for the next Execute only. Each connection
    // still carries one request, and no body leaves before the reply to the
    // request before it. `followingBodySizes`, when given, are the body
    // lengths of the requests that follow, in order (MultipartBodySize): on
    // Windows a request opened ahead sends its header lines early, is opened
    // only for a length given, and is used only when they are the ones its
    // request sends.
    void AnnounceAnotherRequest(std::vector<std::size_t> followingBodySizes = {});
    // Closes a connection opened ahead for a request that will not come
    // after all (a refusal, a failure). Freeing a client does it too.
    void CloseConnectionAhead();

    // Performs one request and returns once the reply is in, or once the
    // time limit gave it up (then ResponseLines is empty and nothing is
    // thrown). Every other failure throws TIEHTTPError. The form is empty
    // afterwards on every path. Called while busy (from another thread), it
    // returns at once without a request.
    void Execute(const std::string& url);

    // True while Execute runs.
    bool Busy() const;

    // The reply body as text lines in the program's 8-bit text.
    const std::vector<std::string>& ResponseLines() const;
    // The reply's status line and header lines, as received.
    const std::string& ResponseHeaders() const;
    // The value of each Set-Cookie header of the reply.
    const std::vector<std::string>& CookieLines() const;

private:
    struct State;
    TransportRequest BuildRequest(const RequestAddress& address) const;
    std::unique_ptr<State> state_;
};

}  // namespace vask
