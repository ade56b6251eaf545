#pragma once
// Small helpers of the HTTP client's tests.
#include <functional>
#include <string>

#include "http/tiehttp.h"

namespace vask::test {

// The message of the TIEHTTPError that `action` throws, or "" when none.
inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const TIEHTTPError& error) {
        return error.what();
    }
    return {};
}

// A client as the upload uses it: multipart POST.
inline void MakeUploadClient(TIEHTTP& client) {
    client.SetMultipartPOST(true);
    client.SetRequestMethod("POST");
}

}  // namespace vask::test
