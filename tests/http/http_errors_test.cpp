#include <gtest/gtest.h>

#include "http/http_errors.h"

namespace vask {
namespace {

TEST(HttpErrors, NamesEveryNumberOfTheStack) {
    const std::pair<int, const char*> names[] = {
        {12001, "(Out of handles)"},          {12002, "(Timeout)"},
        {12004, "(Internal Error)"},          {12005, "(Invalid URL)"},
        {12006, "(Unrecognized Scheme)"},     {12007, "(Service Name Not Resolved)"},
        {12008, "(Protocol Not Found)"},      {12013, "(Incorrect User Name)"},
        {12014, "(Incorrect Password)"},      {12015, "(Login Failure)"},
        {12016, "(Invalid Operation)"},       {12017, "(Operation Canceled)"},
        {12020, "(Not Proxy Request)"},       {12023, "(No Direct Access)"},
        {12026, "(Request Pending)"},         {12027, "(Incorrect Format)"},
        {12028, "(Item not found)"},          {12029, "(Cannot connect)"},
        {12030, "(Connection Aborted)"},      {12031, "(Connection Reset)"},
        {12033, "(Invalid Proxy Request)"},   {12034, "(Need UI)"},
        {12035, "(Sec Cert Date Invalid)"},   {12038, "(Sec Cert CN Invalid)"},
        {12044, "(Client Auth Cert Needed)"}, {12045, "(Invalid CA Cert)"},
        {12046, "(Client Auth Not Setup)"},   {12150, "(HTTP Header Not Found)"},
        {12152, "(Invalid HTTP Server Response)"}, {12153, "(Invalid HTTP Header)"},
        {12154, "(Invalid Query Request)"},   {12156, "(Redirect Failed)"},
        {12159, "(TCP/IP not installed)"},
    };
    for (const auto& [number, name] : names) EXPECT_EQ(StackErrorName(number), name) << number;
}

TEST(HttpErrors, NumbersWithoutNameSayTheNumber) {
    EXPECT_EQ(StackErrorName(12157), "(Unknown WININET error # 12157)");
    EXPECT_EQ(StackErrorName(0), "(Unknown WININET error # 0)");
    EXPECT_EQ(StackErrorName(12003), "(Unknown WININET error # 12003)");
}

TEST(HttpErrors, MessageJoinsNumberAndName) {
    EXPECT_EQ(StackErrorMessage(12029), "wininet error # 12029 : (Cannot connect)");
    EXPECT_EQ(StackErrorMessage(12999), "wininet error # 12999 : (Unknown WININET error # 12999)");
}

TEST(HttpErrors, OwnFailuresHaveTextsButNoStackName) {
    const std::pair<HttpErrorCode, const char*> texts[] = {
        {kTransportNoSession, "Could not open Internet"},
        {kTransportNoConnection, "Could not connect to server"},
        {kTransportNoRequest, "Could not open HTTP request"},
        {kClientBusy, "Cannot change parameters while processing request"},
    };
    for (const auto& [code, text] : texts) {
        EXPECT_STREQ(HttpErrorText(code), text) << code;
        EXPECT_EQ(StackErrorName(code), "(Unknown WININET error # " + std::to_string(code) + ")");
    }
    EXPECT_EQ(HttpErrorText(kErrorSecureChannel), nullptr);
}

TEST(HttpErrors, ValuesTakeTheirPlacesInTheText) {
    EXPECT_EQ(HttpErrorText(kClientRedirectRefused, {"pacs2", "it is not on the list"}),
              "Redirect to \"pacs2\" refused: it is not on the list");
    EXPECT_EQ(HttpErrorText(kClientInvalidUrl, {"12005", ""}), "tiehttp: Invalid URL. Error - 12005 = ");
    EXPECT_EQ(HttpErrorText(kClientQueryNotConvertible, {"a=%s"}), "could not convert a=%s to multipart");
    EXPECT_EQ(HttpErrorText(kTransportNoConnection, {"pacs1"}), "Could not connect to server pacs1");
    EXPECT_EQ(HttpErrorText(kClientNoVariables, {}), "multipart error: no variables to post");
}

}  // namespace
}  // namespace vask
