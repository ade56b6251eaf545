/*
 * Turns an error number into the text shown to the user: a fixed table supplies the name in
 * parentheses, and the message puts the number before it. Both functions depend on the number
 * alone and keep no state. The system is not asked for its own wording, so the texts do not vary
 * with its language.
 */
#include "http/wininet_messages.h"

namespace vask {

std::string WinInetErrorName(int number) {
    // Numbers match exactly, not by range: the gaps between the labels, such as 12009 to 12012, go
    // to the default.
    switch (number) {
        case 12001: return "(Out of handles)";
        case 12002: return "(Timeout)";
        case 12004: return "(Internal Error)";
        case 12005: return "(Invalid URL)";
        case 12006: return "(Unrecognized Scheme)";
        case 12007: return "(Service Name Not Resolved)";
        case 12008: return "(Protocol Not Found)";
        case 12013: return "(Incorrect User Name)";
        case 12014: return "(Incorrect Password)";
        case 12015: return "(Login Failure)";
        case 12016: return "(Invalid Operation)";
        case 12017: return "(Operation Canceled)";
        case 12020: return "(Not Proxy Request)";
        case 12023: return "(No Direct Access)";
        case 12026: return "(Request Pending)";
        case 12027: return "(Incorrect Format)";
        case 12028: return "(Item not found)";
        case 12029: return "(Cannot connect)";
        case 12030: return "(Connection Aborted)";
        case 12031: return "(Connection Reset)";
        case 12033: return "(Invalid Proxy Request)";
        case 12034: return "(Need UI)";
        case 12035: return "(Sec Cert Date Invalid)";
        case 12038: return "(Sec Cert CN Invalid)";
        case 12044: return "(Client Auth Cert Needed)";
        case 12045: return "(Invalid CA Cert)";
        case 12046: return "(Client Auth Not Setup)";
        case 12150: return "(HTTP Header Not Found)";
        case 12152: return "(Invalid HTTP Server Response)";
        case 12153: return "(Invalid HTTP Header)";
        case 12154: return "(Invalid Query Request)";
        case 12156: return "(Redirect Failed)";
        case 12159: return "(TCP/IP not installed)";
        // Zero and negative numbers end here too, so the result is never empty.
        default: return "(Unknown WININET error # " + std::to_string(number) + ")";
    }
}

std::string WinInetErrorMessage(int number) {
    // A number without a name appears twice: 12003 gives "wininet error # 12003 : (Unknown WININET
    // error # 12003)".
    return "wininet error # " + std::to_string(number) + " : " + WinInetErrorName(number);
}

}  // namespace vask
