#pragma once
// The catalogue of the HTTP client's failures: every number a request can
// fail with and its text, in one switch the compiler checks for a missing
// entry. The HTTP stack's failures carry WinINet's error numbers on every
// system, since the user reads them in the upload's message boxes; a
// transport's own failures and the client's own refusals have numbers below
// 0, which nobody sees.
#include <initializer_list>
#include <string>

namespace vask {

enum HttpErrorCode : int {
    // The HTTP stack's failures: "wininet error # N : (text)".
    kErrorOutOfHandles = 12001,
    kErrorTimeout = 12002,
    kErrorInternal = 12004,
    kErrorInvalidUrl = 12005,
    kErrorUnrecognizedScheme = 12006,
    kErrorNameNotResolved = 12007,
    kErrorProtocolNotFound = 12008,
    kErrorIncorrectUserName = 12013,
    kErrorIncorrectPassword = 12014,
    kErrorLoginFailure = 12015,
    kErrorInvalidOperation = 12016,
    kErrorOperationCanceled = 12017,
    kErrorNotProxyRequest = 12020,
    kErrorNoDirectAccess = 12023,
    kErrorRequestPending = 12026,
    kErrorIncorrectFormat = 12027,
    kErrorItemNotFound = 12028,
    kErrorCannotConnect = 12029,
    kErrorConnectionAborted = 12030,
    kErrorConnectionReset = 12031,
    kErrorInvalidProxyRequest = 12033,
    kErrorNeedUi = 12034,
    kErrorCertDateInvalid = 12035,
    kErrorCertCommonNameInvalid = 12038,
    kErrorHttpsToHttpOnRedirect = 12040,  // a redirect from https to http, refused; no text
    kErrorClientAuthCertNeeded = 12044,
    kErrorInvalidCaCert = 12045,
    kErrorClientAuthNotSetup = 12046,
    kErrorHeaderNotFound = 12150,
    kErrorInvalidServerResponse = 12152,
    kErrorInvalidHeader = 12153,
    kErrorInvalidQueryRequest = 12154,
    kErrorRedirectFailed = 12156,
    kErrorSecureChannel = 12157,  // no text
    kErrorTcpIpNotInstalled = 12159,

    // What a transport returns when the stack refuses one of its steps:
    // "tiehttp error: text" (the host follows kTransportNoConnection's).
    kTransportNoSession = -1,
    kTransportNoConnection = -2,
    kTransportNoRequest = -3,
    // A proxy that answers 407 (Proxy Authentication Required), to a request
    // or to the CONNECT of a tunnel: the reply is the proxy's, not the
    // server's, and the client sends no credentials.
    kTransportProxyAsksForCredentials = -4,

    // The client's own refusals, never returned by a transport.
    kClientBusy = -101,               // a setting changed while a request runs
    kClientUnsupportedMethod = -102,  // a method other than GET and POST
    kClientNoUrl = -103,              // Execute without an address
    kClientNotMultipart = -104,       // a form entry outside multipart mode
    kClientNoVariables = -105,        // a multipart POST without form entries
    kClientQueryNotConvertible = -106,  // a pair of a multipart POST's query without its one "="
    kClientInvalidUrl = -107,         // an address that can't be split
    kClientRedirectRefused = -108,    // a redirect not followed: its host and why
    kClientWaitFailed = -109,         // waiting for the worker itself failed

    // Why a redirect is not followed, as its refusal and its event name it.
    kRedirectFromHttpsToHttp = -110,
    kRedirectDropsTheBody = -111,     // with the reply's status
};

// The text of a number of the catalogue, without brackets or number; "%s"
// stands where a failure names a value. nullptr for a number without a text,
// and for one outside the catalogue.
const char* HttpErrorText(HttpErrorCode code);

// The text with `values` in the places of its "%s", in order; a value beyond
// them follows the text after a blank (the server that kTransportNoConnection
// names).
std::string HttpErrorText(HttpErrorCode code, std::initializer_list<std::string> values);

// The name of a failure of the HTTP stack: its text in brackets. A number
// without a text, and any number not above 0, is named in brackets as an
// unknown WinINet error with the number.
std::string StackErrorName(int number);

// The message of a failure of the HTTP stack: "wininet error # ", the number,
// " : " and its name.
std::string StackErrorMessage(int number);

}  // namespace vask
