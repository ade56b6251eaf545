/*
 * Turns failure numbers into message text. One switch maps a number to a string literal, so the
 * pointer it returns stays valid for the whole run, and null stands for a number without text. The
 * other functions build on that switch: the overload with values fills the "%s" places, and the
 * stack functions put the text in brackets and the number before it. Both handle the null before
 * it could reach a std::string.
 */
#include "http/http_errors.h"

#include <cstddef>

namespace vask {

// Texts with "%s" come back unfilled; the overload with values completes them. The switch has no
// default, so a compiler can warn about an enumerator that has no case.
const char* HttpErrorText(HttpErrorCode code) {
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

        case kTransportNoSession: return "Could not open Internet";
        case kTransportNoConnection: return "Could not connect to server";
        case kTransportNoRequest: return "Could not open HTTP request";
        case kTransportProxyAsksForCredentials:
            return "the proxy asks for credentials (407 Proxy Authentication Required), which vask does not send";

        case kClientBusy: return "Cannot change parameters while processing request";
        case kClientUnsupportedMethod: return "Unsupported method. Allowed methods: GET, POST";
        case kClientNoUrl: return "TIEHTTP: no url in execute method";
        case kClientNotMultipart: return "tiehttp not in multipart mode";
        case kClientNoVariables: return "multipart error: no variables to post";
        case kClientQueryNotConvertible: return "could not convert %s to multipart";
        // The two places are filled from left to right, so the order of the caller's values
        // decides which one stands before the "=" and which after it.
        case kClientInvalidUrl: return "tiehttp: Invalid URL. Error - %s = %s";
        case kClientRedirectRefused: return "Redirect to \"%s\" refused: %s";
        case kClientWaitFailed: return "CANNOT call WaitForSingleObject. Event handle =%s .thread done=%s";

        case kRedirectFromHttpsToHttp: return "it leads from https to http";
        case kRedirectDropsTheBody: return "a %s reply to a POST would send it again without its body";

        // Numbers of the stack that the user never reads by name.
        case kErrorHttpsToHttpOnRedirect:
        case kErrorSecureChannel: return nullptr;
    }
    // A number from outside the catalogue, such as an unknown one of the stack.
    return nullptr;
}

std::string HttpErrorText(HttpErrorCode code, std::initializer_list<std::string> values) {
    const char* const text = HttpErrorText(code);
    // Making a std::string from a null pointer is undefined, so a number without text starts as an
    // empty string.
    std::string filled = text ? text : "";
    std::size_t at = 0;
    for (const std::string& value : values) {
        const std::size_t place = filled.find("%s", at);
        if (place == std::string::npos) {
            // With {"srv"}, kTransportNoConnection becomes "Could not connect to server srv".
            // Moving to the end makes each further value follow in the same way.
            filled += " " + value;
            at = filled.size();
            continue;
        }
        filled.replace(place, 2, value);
        // The search goes on behind the inserted value, so a "%s" inside a value, as an escaped
        // address may hold, stays as it is and doesn't take the next value.
        at = place + value.size();
    }
    return filled;
}

// The cast is defined for any int because the enum's underlying type is fixed as int; a number
// that isn't in the catalogue falls through the switch to null.
std::string StackErrorName(int number) {
    // The numbers below 0 are the client's own, never the stack's.
    const char* text = number > 0 ? HttpErrorText(static_cast<HttpErrorCode>(number)) : nullptr;
    // Three cases meet here: a number not above 0, one outside the catalogue, and one listed
    // without text. So 12157 gives "(Unknown WININET error # 12157)", while 12002 gives
    // "(Timeout)".
    if (!text) return "(Unknown WININET error # " + std::to_string(number) + ")";
    return std::string("(") + text + ")";
}

// For example, 12029 gives "wininet error # 12029 : (Cannot connect)".
std::string StackErrorMessage(int number) {
    return "wininet error # " + std::to_string(number) + " : " + StackErrorName(number);
}

}  // namespace vask
