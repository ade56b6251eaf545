#include "http/tiehttp.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "http/multipart_form.h"
#include "http/reply_text.h"
#include "http/request_address.h"
#include "http/transport/transport.h"
#include "http/wininet_messages.h"
#include "platform/text.h"

namespace vask {

namespace {

using Clock = std::chrono::steady_clock;

const char* const kBusyParameters = "tiehttp: Cannot change parameters while processing request";
const char* const kBusyMethod = "Cannot change parameters while processing request";
const char* const kUnsupportedMethod = "Unsupported method. Allowed methods: GET, POST";
const char* const kNoUrl = "TIEHTTP: no url in execute method";
const char* const kNotMultipart = "tiehttp not in multipart mode";
const char* const kNoVariables = "multipart error: no variables to post";
constexpr auto kWaitSlice = std::chrono::milliseconds(500);

// One request, shared by the waiting caller and the worker thread. When the
// time limit gives the request up, the caller lets go of it and the worker
// keeps it alive until the transport has returned; the client is never
// touched from the worker.
class RequestJob : public TransportEvents {
public:
    RequestJob(std::unique_ptr<Transport> transport, TransportRequest request, int timeoutSeconds)
        : transport_(std::move(transport)), request_(std::move(request)), timeoutSeconds_(timeoutSeconds) {
        ResetDeadline();
    }

    static void Run(const std::shared_ptr<RequestJob>& job) {
        int result;
        try {
            result = job->transport_->Perform(job->request_, *job);
        } catch (...) {
            result = 12004;
        }
        std::lock_guard<std::mutex> lock(job->mutex_);
        job->result_ = result;
        job->done_ = true;
        job->doneSignal_.notify_all();
    }

    // Waits at most one slice; true once the worker is done.
    bool WaitSlice() {
        auto slice = std::chrono::duration_cast<Clock::duration>(kWaitSlice);
        if (timeoutSeconds_ > 0) {
            const auto left = Deadline() - Clock::now() + std::chrono::milliseconds(1);
            if (left < slice) slice = std::max(left, Clock::duration::zero());
        }
        std::unique_lock<std::mutex> lock(mutex_);
        return doneSignal_.wait_for(lock, slice, [this] { return done_; });
    }

    bool DeadlinePassed() const { return timeoutSeconds_ > 0 && Clock::now() >= Deadline(); }

    void GiveUp() {
        givenUp_ = true;
        transport_->Abort();
    }

    // Read only after WaitSlice returned true.
    int Result() const { return tooLarge_ ? kErrorInvalidServerResponse : result_; }
    const std::string& Headers() const { return headers_; }
    std::string& Body() { return body_; }

    void OnHeaders(const std::string& headerBlock) override {
        if (givenUp_) return;
        headers_ = headerBlock;
        ResetDeadline();
    }

    bool OnBody(const char* data, std::size_t size) override {
        if (givenUp_) return false;
        if (body_.size() + size > kMaxReplyBytes) {
            tooLarge_ = true;
            return false;
        }
        body_.append(data, size);
        ResetDeadline();
        return true;
    }

private:
    Clock::time_point Deadline() const { return Clock::time_point(Clock::duration(deadline_.load())); }

    void ResetDeadline() {
        if (timeoutSeconds_ > 0) {
            deadline_ = (Clock::now() + std::chrono::seconds(timeoutSeconds_)).time_since_epoch().count();
        }
    }

    std::unique_ptr<Transport> transport_;
    const TransportRequest request_;
    const int timeoutSeconds_;
    std::atomic<Clock::rep> deadline_{0};
    std::atomic<bool> givenUp_{false};

    std::mutex mutex_;
    std::condition_variable doneSignal_;
    bool done_ = false;
    int result_ = 0;

    // Written by the worker only, read by the caller after done_.
    std::string headers_;
    std::string body_;
    bool tooLarge_ = false;
};

std::string Upper(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool StartsWithNoCase(const std::string& text, std::size_t at, const std::string& prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

std::vector<std::string> CookieValues(const std::string& headerBlock) {
    std::vector<std::string> values;
    std::size_t start = 0;
    while (start < headerBlock.size()) {
        auto end = headerBlock.find("\r\n", start);
        if (end == std::string::npos) end = headerBlock.size();
        if (StartsWithNoCase(headerBlock, start, "Set-Cookie:")) {
            std::size_t valueStart = start + 11;
            while (valueStart < end && (headerBlock[valueStart] == ' ' || headerBlock[valueStart] == '\t')) ++valueStart;
            values.push_back(headerBlock.substr(valueStart, end - valueStart));
        }
        start = end + 2;
    }
    return values;
}

}  // namespace

struct TIEHTTP::State {
    std::string url;
    std::string method = "GET";
    bool multipart = false;
    int timeout = 90;
    bool blocking = true;
    std::string postStr;
    const std::string userAgent = "tiehttp";
    const std::vector<std::string> extraHeaderLines{"Accept-Encoding: gzip, deflate"};

    std::vector<FormField> fields;
    std::vector<FormFile> files;
    std::string standingError;  // a form entry refused outside multipart mode

    std::atomic<bool> busy{false};
    std::vector<std::string> responseLines;
    std::string responseHeaders;
    std::vector<std::string> cookieLines;
};

TIEHTTP::TIEHTTP() : state_(std::make_unique<State>()) { PrepareTransport(); }

TIEHTTP::~TIEHTTP() = default;

const std::string& TIEHTTP::URL() const { return state_->url; }

const std::string& TIEHTTP::RequestMethod() const { return state_->method; }

void TIEHTTP::SetRequestMethod(const std::string& method) {
    if (state_->busy) throw TIEHTTPError(kBusyMethod);
    const std::string upper = Upper(method);
    if (upper != "GET" && upper != "POST") throw TIEHTTPError(kUnsupportedMethod);
    state_->method = upper;
}

bool TIEHTTP::MultipartPOST() const { return state_->multipart; }

void TIEHTTP::SetMultipartPOST(bool on) {
    if (state_->busy) throw TIEHTTPError(kBusyParameters);
    state_->multipart = on;
    if (on) state_->method = "POST";
}

int TIEHTTP::Timeout() const { return state_->timeout; }

void TIEHTTP::SetTimeout(int seconds) { state_->timeout = seconds; }

bool TIEHTTP::BlockingMode() const { return state_->blocking; }

void TIEHTTP::SetBlockingMode(bool on) { state_->blocking = on; }

const std::string& TIEHTTP::PostStr() const { return state_->postStr; }

void TIEHTTP::SetPostStr(const std::string& body) {
    if (state_->busy) throw TIEHTTPError(kBusyParameters);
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
        state_->standingError = kNotMultipart;
        return;
    }
    PutFormField(state_->fields, FormField{name, value});
}

void TIEHTTP::AddFormFile(const std::string& name, const std::string& path) {
    if (!state_->multipart) {
        state_->standingError = kNotMultipart;
        return;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        const int error = errno;
        throw std::runtime_error("Cannot open file \"" + path + "\". " + std::strerror(error));
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    std::string content;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
    if (std::ferror(file)) {
        const int error = errno;
        throw std::runtime_error("Cannot read file \"" + path + "\". " + std::strerror(error));
    }
    PutFormFile(state_->files, FormFile{name, LastPathComponent(path), std::move(content)});
}

bool TIEHTTP::Busy() const { return state_->busy; }

const std::vector<std::string>& TIEHTTP::ResponseLines() const { return state_->responseLines; }

const std::string& TIEHTTP::ResponseHeaders() const { return state_->responseHeaders; }

const std::vector<std::string>& TIEHTTP::CookieLines() const { return state_->cookieLines; }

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
            s.standingError.clear();
            s.busy = false;
        }
    } endOfExecute{s};

    s.responseLines.clear();
    s.responseHeaders.clear();
    s.cookieLines.clear();
    int errorNumber = 0;
    std::string errorText = s.standingError;

    s.url = url;
    if (url.empty()) throw TIEHTTPError(kNoUrl);

    const AddressSplit split = SplitRequestAddress(url);
    s.url = split.address.url;
    const RequestAddress& address = split.address;
    if (split.error == kErrorInvalidUrl) {
        errorText = "tiehttp: Invalid URL. Error - " + std::to_string(split.error) + " = ";
    } else if (split.error != 0) {
        errorNumber = split.error;
    }

    const bool post = s.method == "POST";
    if (errorNumber == 0 && errorText.empty() && post && s.multipart) {
        // The name=value pairs of the query of a multipart POST address
        // become form fields.
        std::size_t start = 0;
        while (!address.query.empty() && start <= address.query.size()) {
            auto end = address.query.find('&', start);
            if (end == std::string::npos) end = address.query.size();
            const std::string pair = address.query.substr(start, end - start);
            const auto equals = pair.find('=');
            if (equals == std::string::npos || pair.find('=', equals + 1) != std::string::npos) {
                errorText = "could not convert " + pair + " to multipart";
                break;
            }
            PutFormField(s.fields, FormField{pair.substr(0, equals), pair.substr(equals + 1)});
            start = end + 1;
        }
        if (errorText.empty() && s.fields.empty() && s.files.empty()) errorText = kNoVariables;
    }

    if (errorNumber == 0 && errorText.empty()) {
        TransportRequest request;
        request.method = s.method;
        request.tls = address.tls;
        request.host = address.host;
        request.port = address.port;
        request.target = address.path;
        if (!post && !address.query.empty()) request.target += "?" + address.query;
        request.userAgent = s.userAgent;
        if (post) request.headerLines.push_back("Content-Type: " + ContentType());
        for (const auto& line : s.extraHeaderLines) request.headerLines.push_back(line);
        if (post) request.body = s.multipart ? BuildMultipartBody(s.fields, s.files) : s.postStr;

        std::unique_ptr<Transport> transport = MakeTransport();
        if (!transport) {
            errorText = "Could not open Internet";
        } else {
            auto job = std::make_shared<RequestJob>(std::move(transport), std::move(request), s.timeout);
            bool started = true;
            try {
                std::thread(&RequestJob::Run, job).detach();
            } catch (const std::system_error&) {
                started = false;
                errorText = "Could not open HTTP request";
            }
            bool givenUp = false;
            if (started) {
                // BlockingMode false would process window messages between
                // the slices; this client has no message loop to run.
                try {
                    while (!job->WaitSlice()) {
                        if (job->DeadlinePassed()) {
                            job->GiveUp();
                            givenUp = true;
                            break;
                        }
                    }
                } catch (const std::system_error&) {
                    job->GiveUp();
                    throw TIEHTTPError("CANNOT call WaitForSingleObject. Event handle =0 .thread done=0");
                }
            }
            if (started && !givenUp) {
                const int result = job->Result();
                if (result > 0) {
                    errorNumber = result;
                } else if (result == kTransportNoSession) {
                    errorText = "Could not open Internet";
                } else if (result == kTransportNoConnection) {
                    errorText = "Could not connect to server " + address.host;
                } else if (result == kTransportNoRequest) {
                    errorText = "Could not open HTTP request";
                } else if (result < 0) {
                    errorNumber = 12004;
                } else {
                    s.responseHeaders = job->Headers();
                    s.cookieLines = CookieValues(s.responseHeaders);
                    Decompressed body = DecompressReplyBody(job->Body(), s.url);
                    job->Body().clear();
                    if (body.tooLarge) {
                        errorNumber = kErrorInvalidServerResponse;
                    } else {
                        s.responseLines = ReplyLines(s.responseHeaders, body.body, &UnicodeToNative);
                    }
                }
            }
        }
    }

    if (errorNumber > 0) {
        s.responseLines.clear();
        throw TIEHTTPError(WinInetErrorMessage(errorNumber));
    }
    if (!errorText.empty()) {
        s.responseLines.clear();
        throw TIEHTTPError("tiehttp error: " + errorText);
    }
}

}  // namespace vask
