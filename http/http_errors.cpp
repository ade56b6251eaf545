/*
 * Turns the client's failure numbers into the texts users and callers see, without keeping any
 * state. One switch holds the texts, and the two builders stack on it: StackErrorMessage writes
 * the number and appends StackErrorName's result, which is the switch's text in brackets or a
 * fallback that names the number. A null result from the switch is what selects that fallback.
 */
#include "http/http_errors.h"

namespace vask {

// The results are string literals, so the pointer stays valid for the whole run and is not to be
// freed. 12040 and 12157 have no case and end in the default like an unknown number.
const char* HttpErrorText(int code) {
    switch (code) {
        case kErrorOutOfHandles: return "Out of handles";
        case kErrorTimeout: return "Timeout";
        case kErrorInternal: return "Internal Error";
        case kErrorInvalidUrl: return "Invalid URL";
        case kErrorUnrecognizedScheme: return "Unrecognized Scheme";
        case kErrorNameNotResolved: return "Service Name Not Resolved";
        case kErrorProtocolNotFound: return "Protocol Not Found";
        case kErrorIncorrectUserName: return "Incorrect User Name";
        case kErrorIncorrectPassword: return "Incorrect Password";
        case kErrorLoginFailure: return "Login Failure";
        case kErrorInvalidOperation: return "Invalid Operation";
        case kErrorOperationCanceled: return "Operation Canceled";
        case kErrorNotProxyRequest: return "Not Proxy Request";
        case kErrorNoDirectAccess: return "No Direct Access";
        case kErrorRequestPending: return "Request Pending";
        case kErrorIncorrectFormat: return "Incorrect Format";
        case kErrorItemNotFound: return "Item not found";
        case kErrorCannotConnect: return "Cannot connect";
        case kErrorConnectionAborted: return "Connection Aborted";
        case kErrorConnectionReset: return "Connection Reset";
        case kErrorInvalidProxyRequest: return "Invalid Proxy Request";
        case kErrorNeedUi: return "Need UI";
        case kErrorCertDateInvalid: return "Sec Cert Date Invalid";
        case kErrorCertCommonNameInvalid: return "Sec Cert CN Invalid";
        case kErrorClientAuthCertNeeded: return "Client Auth Cert Needed";
        case kErrorInvalidCaCert: return "Invalid CA Cert";
        case kErrorClientAuthNotSetup: return "Client Auth Not Setup";
        case kErrorHeaderNotFound: return "HTTP Header Not Found";
        case kErrorInvalidServerResponse: return "Invalid HTTP Server Response";
        case kErrorInvalidHeader: return "Invalid HTTP Header";
        case kErrorInvalidQueryRequest: return "Invalid Query Request";
        case kErrorRedirectFailed: return "Redirect Failed";
        case kErrorTcpIpNotInstalled: return "TCP/IP not installed";

        // The texts from here on belong to numbers below 0 and are reached only by calling this
        // function directly, since StackErrorName looks up nothing below 1.
        case kTransportNoSession: return "Could not open Internet";
        case kTransportNoConnection: return "Could not connect to server";
        case kTransportNoRequest: return "Could not open HTTP request";

        case kClientBusy: return "Cannot change parameters while processing request";
        case kClientUnsupportedMethod: return "Unsupported method. Allowed methods: GET, POST";
        case kClientNoUrl: return "TIEHTTP: no url in execute method";
        case kClientNotMultipart: return "tiehttp not in multipart mode";
        case kClientNoVariables: return "multipart error: no variables to post";
        default: return nullptr;
    }
}

// 12002 becomes "(Timeout)". 12157 has no text and becomes "(Unknown WININET error # 12157)"; -1
// gives "(Unknown WININET error # -1)" although HttpErrorText(-1) has a text.
std::string StackErrorName(int number) {
    // The numbers below 0 are the client's own, never the stack's.
    const char* text = number > 0 ? HttpErrorText(number) : nullptr;
    // This test must stay ahead of the line below, because building a std::string from a null
    // pointer is undefined.
    if (!text) return "(Unknown WININET error # " + std::to_string(number) + ")";
    return std::string("(") + text + ")";
}

// 12029 gives "wininet error # 12029 : (Cannot connect)". For a number without a text, the number
// appears twice.
std::string StackErrorMessage(int number) {
    return "wininet error # " + std::to_string(number) + " : " + StackErrorName(number);
}

}  // namespace vask
