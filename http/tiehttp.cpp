#include "http/tiehttp.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/ascii.h"
#include "base/failure_texts.h"
#include "http/http_errors.h"
#include "http/multipart_form.h"
#include "http/request_address.h"
#include "http/request_run.h"
#include "http/transport/transport.h"
#include "platform/events.h"

namespace vask {

namespace {

// A busy client refuses a change of its settings: of the method with the
// catalogue's text alone, of anything else with "tiehttp: " before it.
TIEHTTPError BusyMethodError() { return TIEHTTPError(HttpErrorText(kClientBusy)); }

TIEHTTPError BusySettingError() { return TIEHTTPError(std::string("tiehttp: ") + HttpErrorText(kClientBusy)); }

// The rest of an open file: its present size in one read, then whatever it
// has grown by since. Errors show in std::ferror.
std::string ReadToEnd(std::FILE* file) {
    std::string content;
    const long start = std::ftell(file);
    if (start >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
        const long end = std::ftell(file);
        // The size only prepares the first read; when it can't be told, content stays empty and
        // the loop below reads everything in pieces.
        if (end > start) content.resize(static_cast<std::size_t>(end - start));
        std::fseek(file, start, SEEK_SET);
    }
    std::size_t filled = std::fread(&content[0], 1, content.size(), file);
    char more[4096];
    // A first read that came short ends it here. For a file sized at 10000 bytes that has since
    // grown to 10500, the loop appends 500, then gets 0 and stops.
    for (std::size_t got; filled == content.size() && (got = std::fread(more, 1, sizeof more, file)) > 0;) {
        content.append(more, got);
        filled = content.size();
    }
    content.resize(filled);
    return content;
}

}  // namespace

struct TIEHTTP::State {
    std::string url;
    std::string finalHost;
    std::vector<std::string> reachedHosts;
    bool redirectRefused = false;
    std::string method = "GET";
    bool multipart = false;
    int timeout = 90;
    std::string postStr;
    RedirectCheck redirectCheck;
    const std::string userAgent = "tiehttp";
    const std::vector<std::string> extraHeaderLines{"Accept-Encoding: gzip, deflate"};

    std::vector<FormField> fields;
    std::vector<FormFile> files;
    bool entryRefused = false;  // a form entry refused outside multipart mode
    bool anotherFollows = false;  // for the next Execute only
    std::vector<std::size_t> followingBodySizes;

    std::atomic<bool> busy{false};
    std::vector<std::string> responseLines;
    std::string responseHeaders;
    std::vector<std::string> cookieLines;
};

TIEHTTP::TIEHTTP() : state_(std::make_unique<State>()) { PrepareTransport(); }

TIEHTTP::~TIEHTTP() { vask::CloseConnectionAhead(); }

const std::string& TIEHTTP::URL() const { return state_->url; }

const std::string& TIEHTTP::FinalHost() const { return state_->finalHost; }

const std::vector<std::string>& TIEHTTP::ReachedHosts() const { return state_->reachedHosts; }

bool TIEHTTP::RedirectRefused() const { return state_->redirectRefused; }

const std::string& TIEHTTP::RequestMethod() const { return state_->method; }

void TIEHTTP::SetRequestMethod(const std::string& method) {
    if (state_->busy) throw BusyMethodError();
    // Only these two spellings are ever stored, so "post" becomes "POST" and the other methods can
    // compare exactly.
    if (EqualsIgnoringAsciiCase(method, "GET"))
        state_->method = "GET";
    else if (EqualsIgnoringAsciiCase(method, "POST"))
        state_->method = "POST";
    else
        throw TIEHTTPError(HttpErrorText(kClientUnsupportedMethod));
}

bool TIEHTTP::MultipartPOST() const { return state_->multipart; }

void TIEHTTP::SetMultipartPOST(bool on) {
    if (state_->busy) throw BusySettingError();
    state_->multipart = on;
    // BuildRequest makes a body only for POST, so multipart mode needs that method; turning the
    // mode off leaves POST in place.
    if (on) state_->method = "POST";
}

int TIEHTTP::Timeout() const { return state_->timeout; }

void TIEHTTP::SetTimeout(int seconds) { state_->timeout = seconds; }

void TIEHTTP::SetRedirectCheck(RedirectCheck check) { state_->redirectCheck = std::move(check); }

const std::string& TIEHTTP::PostStr() const { return state_->postStr; }

void TIEHTTP::SetPostStr(const std::string& body) {
    if (state_->busy) throw BusySettingError();
    state_->postStr = body;
}

const std::string& TIEHTTP::UserAgent() const { return state_->userAgent; }

const std::vector<std::string>& TIEHTTP::ExtraHeaderLines() const { return state_->extraHeaderLines; }

std::string TIEHTTP::ContentType() const {
    if (state_->method != "POST") return {};
    if (state_->multipart) return std::string("multipart/form-data; boundary=") + kMultipartBoundary;
    return "application/x-www-form-urlencoded";
}

void TIEHTTP::AddFormField(const std::string& name, const std::string& value) {
    if (!state_->multipart) {
        state_->entryRefused = true;
        return;
    }
    PutFormField(state_->fields, FormField{name, value});
}

void TIEHTTP::AddFormFile(const std::string& name, const std::string& path) {
    if (!state_->multipart) {
        state_->entryRefused = true;
        return;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        const int error = errno;
        throw FileError(FileAction::Open, path, std::strerror(error));
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    std::string content = ReadToEnd(file);
    if (std::ferror(file)) {
        const int error = errno;
        throw FileError(FileAction::Read, path, std::strerror(error));
    }
    PutFormFile(state_->files, FormFile{name, LastPathComponent(path), std::move(content)});
}

void TIEHTTP::AnnounceAnotherRequest(std::vector<std::size_t> followingBodySizes) {
    state_->anotherFollows = true;
    state_->followingBodySizes = std::move(followingBodySizes);
}

// The qualifier is needed: without it the name would find this member, which would then call
// itself without end.
void TIEHTTP::CloseConnectionAhead() { vask::CloseConnectionAhead(); }

bool TIEHTTP::Busy() const { return state_->busy; }

const std::vector<std::string>& TIEHTTP::ResponseLines() const { return state_->responseLines; }

const std::string& TIEHTTP::ResponseHeaders() const { return state_->responseHeaders; }

const std::vector<std::string>& TIEHTTP::CookieLines() const { return state_->cookieLines; }

namespace {

// The name=value pairs of the query of a multipart POST address become form
// fields; a pair without its single "=" stops that.
void AddQueryFields(const std::string& query, std::vector<FormField>& fields) {
    if (query.empty()) return;
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const auto equals = pair.find('=');
        if (equals == std::string::npos || pair.find('=', equals + 1) != std::string::npos)
            throw ClientError(kClientQueryNotConvertible, {pair});
        PutFormField(fields, FormField{pair.substr(0, equals), pair.substr(equals + 1)});
        start = end + 1;
    }
}

// The path, and for a GET its query too: a POST's query is not sent in the
// request line.
std::string RequestTarget(const std::string& method, const RequestAddress& address) {
    if (method == "POST" || address.query.empty()) return address.path;
    return address.path + "?" + address.query;
}

// A redirect that was not followed: the event that names its target, and the
// failure of the request.
[[noreturn]] void Refuse(const RedirectDecision& decision) {
    const std::string& host = decision.target.host;
    if (!decision.refusal.empty()) events::RedirectRefused(host, decision.refusal);
    if (decision.stackError != 0) throw StackError(decision.stackError);
    throw ClientError(kClientRedirectRefused, {host, decision.refusal});
}

}  // namespace

TransportRequest TIEHTTP::BuildRequest(const RequestAddress& address) const {
    const State& s = *state_;
    const bool post = s.method == "POST";
    TransportRequest request;
    request.method = s.method;
    request.tls = address.tls;
    request.host = address.host;
    request.port = address.port;
    request.target = RequestTarget(s.method, address);
    request.userAgent = s.userAgent;
    request.anotherFollows = s.anotherFollows;
    request.followingBodySizes = s.followingBodySizes;
    if (post) request.headerLines.push_back("Content-Type: " + ContentType());
    for (const auto& line : s.extraHeaderLines) request.headerLines.push_back(line);
    // Built in place: the body is the request's largest part.
    if (post && s.multipart)
        request.body = BuildMultipartBody(s.fields, s.files);
    else if (post)
        request.body = s.postStr;
    return request;
}

void TIEHTTP::Execute(const std::string& url) {
    State& s = *state_;
    // A second Execute can only come from another thread while this client
    // waits; it does not disturb the request in progress.
    if (s.busy.exchange(true)) return;

    // The form is emptied and busy cleared on every way out.
    struct EndOfExecute {
        State& s;
        ~EndOfExecute() {
            s.fields.clear();
            s.files.clear();
            s.entryRefused = false;
            s.anotherFollows = false;
            s.followingBodySizes.clear();
            s.busy = false;
        }
    } endOfExecute{s};

    s.responseLines.clear();
    s.responseHeaders.clear();
    s.cookieLines.clear();

    s.url = url;
    s.finalHost.clear();
    s.reachedHosts.clear();
    s.redirectRefused = false;
    if (url.empty()) throw TIEHTTPError(HttpErrorText(kClientNoUrl));

    const AddressSplit split = SplitRequestAddress(url);
    s.url = split.address.url;
    if (split.error == kErrorInvalidUrl)
        throw ClientError(kClientInvalidUrl, {std::to_string(split.error), ""});
    if (split.error != 0) throw StackError(split.error);
    if (s.entryRefused) throw ClientError(kClientNotMultipart);
    if (s.method == "POST" && s.multipart) {
        AddQueryFields(split.address.query, s.fields);
        if (s.fields.empty() && s.files.empty()) throw ClientError(kClientNoVariables);
    }

    // The request of a redirect followed is built again for its target:
    // the same method, header lines and body. Each is built straight into
    // the request that runs, never copied.
    RequestAddress address = split.address;
    s.finalHost = address.host;
    s.reachedHosts.assign(1, address.host);
    RequestReply reply = RunRequest(BuildRequest(address), s.timeout, address);
    for (int followed = 0; reply.redirect; ++followed) {
        const RedirectDecision decision = DecideRedirect(address, s.method, *reply.redirect, followed,
                                                         s.redirectCheck);
        if (!decision.Followed()) {
            // Too many redirects is a loop of the server's, not a refusal.
            s.redirectRefused = decision.stackError != kErrorRedirectFailed;
            Refuse(decision);
        }
        events::RedirectFollowed(address.url, decision.target.url, reply.redirect->status);
        address = decision.target;
        s.finalHost = address.host;
        if (std::find(s.reachedHosts.begin(), s.reachedHosts.end(), address.host) == s.reachedHosts.end())
            s.reachedHosts.push_back(address.host);
        reply = RunRequest(BuildRequest(address), s.timeout, address);
    }
    s.responseHeaders = std::move(reply.headers);
    s.cookieLines = std::move(reply.cookies);
    s.responseLines = std::move(reply.lines);
}

}  // namespace vask
