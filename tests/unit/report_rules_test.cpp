/*
 * Checks the wording rules for error reports, the registration write error and balloon texts by
 * comparing whole strings, with no state shared between the tests.
 */
#include "platform/report_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace vask {
namespace {

// "Above" means a higher byte value than the full stop's 0x2E. So "!" (0x21), "'" (0x27) and "-"
// (0x2D) get nothing, while "/" (0x2F) gets one. The UTF-8 case ends in 0xB3, which must count as
// above too, so bytes compare as unsigned.
TEST(ErrorReportText, AddsAFullStopOnlyAfterACharacterAboveIt) {
    const struct {
        const char* message;
        const char* text;
    } cases[] = {
        {"", ""},
        {"Disco lleno", "Disco lleno."},
        {"Cannot open file", "Cannot open file."},
        {"Hecho.", "Hecho."},
        {"Listo!", "Listo!"},
        {"Failed to set data for ''", "Failed to set data for ''"},
        {"1-", "1-"},
        {"a/", "a/."},
        {"ends in a slash/", "ends in a slash/."},
        {"ca\xC3\xB1\xC3\xB3", "ca\xC3\xB1\xC3\xB3."},  // UTF-8
        {"acci\xF3n", "acci\xF3n."},                    // an ANSI code page
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorReportText(c.message), c.text) << c.message;
}

TEST(RegistrationWriteError, NamesTheValueAsTheRegistryDoes) {
    EXPECT_STREQ(RegistrationWriteError().what(), "Failed to set data for ''");
    EXPECT_STREQ(RegistrationWriteError("URL Protocol").what(), "Failed to set data for 'URL Protocol'");
}

TEST(Balloon, CutsTitleAt63AndTextAt255Bytes) {
    EXPECT_EQ(BalloonTitle(std::string(70, 't')), std::string(63, 't'));
    EXPECT_EQ(BalloonText(std::string(300, 'x')), std::string(255, 'x'));
    EXPECT_EQ(BalloonText("corto"), "corto");
}

}  // namespace
}  // namespace vask
