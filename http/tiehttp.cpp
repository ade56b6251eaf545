#include "http/tiehttp.h"

namespace vask {

struct TIEHTTP::State {
    std::string url;
    std::string method = "GET";
    bool multipart = false;
    int timeout = 90;
    bool blocking = true;
    std::string userAgent = "tiehttp";
    std::vector<std::string> extraHeaderLines{"Accept-Encoding: gzip, deflate"};
    std::vector<std::string> responseLines;
    std::string responseHeaders;
    std::vector<std::string> cookieLines;
};

TIEHTTP::TIEHTTP() : state_(std::make_unique<State>()) {}
TIEHTTP::~TIEHTTP() = default;

const std::string& TIEHTTP::URL() const { return state_->url; }
const std::string& TIEHTTP::RequestMethod() const { return state_->method; }
void TIEHTTP::SetRequestMethod(const std::string& method) { state_->method = method; }
bool TIEHTTP::MultipartPOST() const { return state_->multipart; }
void TIEHTTP::SetMultipartPOST(bool on) { state_->multipart = on; }
int TIEHTTP::Timeout() const { return state_->timeout; }
void TIEHTTP::SetTimeout(int seconds) { state_->timeout = seconds; }
bool TIEHTTP::BlockingMode() const { return state_->blocking; }
void TIEHTTP::SetBlockingMode(bool on) { state_->blocking = on; }
const std::string& TIEHTTP::UserAgent() const { return state_->userAgent; }
const std::vector<std::string>& TIEHTTP::ExtraHeaderLines() const { return state_->extraHeaderLines; }
std::string TIEHTTP::ContentType() const { return {}; }
void TIEHTTP::AddFormField(const std::string&, const std::string&) {}
void TIEHTTP::AddFormFile(const std::string&, const std::string&) {}
void TIEHTTP::Execute(const std::string& url) { state_->url = url; throw TIEHTTPError("not built yet"); }
bool TIEHTTP::Busy() const { return false; }
const std::vector<std::string>& TIEHTTP::ResponseLines() const { return state_->responseLines; }
const std::string& TIEHTTP::ResponseHeaders() const { return state_->responseHeaders; }
const std::vector<std::string>& TIEHTTP::CookieLines() const { return state_->cookieLines; }

}  // namespace vask
