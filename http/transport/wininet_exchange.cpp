#include "http/transport/wininet_exchange.h"

#include <algorithm>
#include <cctype>

namespace vask {

namespace {

// The scheme the address begins with, in lower case; empty for a relative one.
std::string SchemeOf(const std::string& address) {
    std::size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0) return std::string();
    for (std::size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(address[i]);
        bool fits = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!fits) return std::string();
    }
    std::string scheme = address.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

}  // namespace

bool LeadsAwayFromHttp(const std::string& address) {
    const std::string scheme = SchemeOf(address);
    return !scheme.empty() && scheme != "http" && scheme != "https";
}

bool LeadsToPlainHttp(const std::string& address) { return SchemeOf(address) == "http"; }

WininetExchange* WininetExchange::Create() {
    HANDLE completed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!completed) return nullptr;
    return new WininetExchange(completed);
}

void WininetExchange::Release() {
    if (refs_.fetch_sub(1) == 1) delete this;
}

void WininetExchange::Adopt(HINTERNET handle) {
    AddRef();
    std::lock_guard<std::mutex> lock(mutex_);
    handles_.insert(handle);
}

void CALLBACK WininetExchange::StatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status,
                                              LPVOID info, DWORD infoLength) {
    if (context) reinterpret_cast<WininetExchange*>(context)->OnStatus(handle, status, info, infoLength);
}

void WininetExchange::OnStatus(HINTERNET handle, DWORD status, LPVOID info, DWORD infoLength) {
    switch (status) {
        case INTERNET_STATUS_REQUEST_COMPLETE: {
            const auto* outcome = static_cast<const INTERNET_ASYNC_RESULT*>(info);
            if (outcome && infoLength >= sizeof(INTERNET_ASYNC_RESULT)) {
                result_.store(static_cast<DWORD>(outcome->dwResult));
                error_.store(outcome->dwError);
            } else {
                result_.store(FALSE);
                error_.store(ERROR_INTERNET_INTERNAL_ERROR);
            }
            SetEvent(completed_.get());
            break;
        }
        case INTERNET_STATUS_REDIRECT: {
            // WinINet follows redirects without a limit, to ftp as well, and
            // (as some builds do) from https to http; the worker is woken to
            // end the request instead.
            std::lock_guard<std::mutex> lock(mutex_);
            const std::string target = info ? static_cast<const char*>(info) : "";
            DWORD stop = 0;
            if (LeadsAwayFromHttp(target))
                stop = ERROR_INTERNET_UNRECOGNIZED_SCHEME;
            else if (tls && LeadsToPlainHttp(target))
                stop = ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR;
            else if (++redirects_ > kMaxRedirects)
                stop = ERROR_HTTP_REDIRECT_FAILED;
            if (stop && !stopError_.load()) {
                stopError_.store(stop);
                SetEvent(completed_.get());
            }
            break;
        }
        case INTERNET_STATUS_HANDLE_CLOSING: {
            bool ours = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ours = handles_.erase(handle) > 0;
            }
            // The closing report is the handle's last; its reference goes
            // with it, and with the last one the exchange itself.
            if (ours) Release();
            break;
        }
        default:
            break;
    }
}

}  // namespace vask
