#pragma once
// The texts of the HTTP stack's failures, named by WinINet's error numbers on
// every platform, since the user reads them in the upload's message boxes.
#include <string>

namespace vask {

constexpr int kErrorTimeout = 12002;
constexpr int kErrorInternal = 12004;
constexpr int kErrorInvalidUrl = 12005;
constexpr int kErrorUnrecognizedScheme = 12006;
constexpr int kErrorNameNotResolved = 12007;
constexpr int kErrorOperationCanceled = 12017;
constexpr int kErrorCannotConnect = 12029;
constexpr int kErrorConnectionAborted = 12030;
constexpr int kErrorConnectionReset = 12031;
constexpr int kErrorCertDateInvalid = 12035;
constexpr int kErrorCertCommonNameInvalid = 12038;
constexpr int kErrorHttpsToHttpOnRedirect = 12040;  // a redirect from https to http, refused
constexpr int kErrorInvalidCaCert = 12045;
constexpr int kErrorInvalidServerResponse = 12152;
constexpr int kErrorRedirectFailed = 12156;
constexpr int kErrorSecureChannel = 12157;

// "(Cannot connect)" for 12029; "(Unknown WININET error # N)" for numbers
// without a name.
std::string WinInetErrorName(int number);

// "wininet error # 12029 : (Cannot connect)".
std::string WinInetErrorMessage(int number);

}  // namespace vask
