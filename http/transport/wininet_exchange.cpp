#include "http/transport/wininet_exchange.h"

#include <utility>

namespace vask {

WininetExchange* WininetExchange::Create() {
    ScopedHandle completed(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    ScopedHandle connected(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!completed.valid() || !connected.valid()) return nullptr;
    return new WininetExchange(std::move(completed), std::move(connected));
}

void WininetExchange::Release() {
    if (refs_.fetch_sub(1) == 1) delete this;
}

void WininetExchange::Adopt(HINTERNET handle) {
    // Counted before the handle is listed, so a closing report that finds it cannot drop a
    // reference not yet added.
    AddRef();
    std::lock_guard<WaitLock> lock(mutex_);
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
        case INTERNET_STATUS_CONNECTED_TO_SERVER:
        case INTERNET_STATUS_REQUEST_SENT:
            SetEvent(connected_.get());
            break;
        case INTERNET_STATUS_HANDLE_CLOSING: {
            bool ours = false;
            {
                std::lock_guard<WaitLock> lock(mutex_);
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
