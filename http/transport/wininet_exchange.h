#pragma once
// The state that WinINet's status callback reports into while a request runs
// in WinINet's asynchronous mode.
//
// WinINet may call back after the request's worker has stopped waiting: a
// call that was pending when the request was given up completes late, and
// every handle reports its closing last of all. So an exchange is counted:
// one reference for the worker, one for each handle opened with the exchange
// as its context. The handle's reference is dropped by its closing report, and
// the last reference frees the exchange. Whatever WinINet may still write to
// (the request's header lines and body, the read buffer) lives in here.
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "http/transport/transport.h"
#include "platform/wait_lock.h"
#include "platform/win32/scoped_handle.h"

namespace vask {

class WininetExchange {
public:
    // A new exchange holding the worker's reference, or nullptr when the
    // system gives no event.
    static WininetExchange* Create();

    void AddRef() { refs_.fetch_add(1); }
    void Release();

    // Counts a handle that was opened with this exchange as its context; its
    // closing report drops the reference taken here.
    void Adopt(HINTERNET handle);

    // The event set when a pending call completes; reset before each call.
    HANDLE completed() const { return completed_.get(); }
    // Set once the request's connection is up (or its request sent, where
    // the stack reports no connection of its own), and kept set.
    HANDLE connected() const { return connected_.get(); }
    // The outcome of the last pending call that completed.
    DWORD result() const { return result_.load(); }
    DWORD error() const { return error_.load(); }

    std::string headerLines;  // sent with the request
    std::string body;         // sent with the request
    INTERNET_BUFFERSA head{};  // a request opened ahead: its header lines and its body's length
    std::vector<char> block = std::vector<char>(kBodyBlockSize);
    DWORD available = 0;      // filled by InternetQueryDataAvailable
    DWORD read = 0;           // filled by InternetReadFile
    DWORD written = 0;        // filled by InternetWriteFile

    static void CALLBACK StatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status,
                                        LPVOID info, DWORD infoLength);

private:
    WininetExchange(ScopedHandle completed, ScopedHandle connected)
        : completed_(std::move(completed)), connected_(std::move(connected)) {}
    ~WininetExchange() = default;
    WininetExchange(const WininetExchange&) = delete;
    WininetExchange& operator=(const WininetExchange&) = delete;

    void OnStatus(HINTERNET handle, DWORD status, LPVOID info, DWORD infoLength);

    ScopedHandle completed_;
    ScopedHandle connected_;
    std::atomic<int> refs_{1};
    std::atomic<DWORD> result_{0};
    std::atomic<DWORD> error_{0};
    WaitLock mutex_;
    std::set<HINTERNET> handles_;
};

// Holds the worker's reference to an exchange.
class WininetExchangeRef {
public:
    explicit WininetExchangeRef(WininetExchange* exchange) : exchange_(exchange) {}
    ~WininetExchangeRef() {
        if (exchange_) exchange_->Release();
    }
    WininetExchangeRef(const WininetExchangeRef&) = delete;
    WininetExchangeRef& operator=(const WininetExchangeRef&) = delete;
    WininetExchange* operator->() const { return exchange_; }
    WininetExchange* get() const { return exchange_; }

private:
    WininetExchange* exchange_;
};

}  // namespace vask
