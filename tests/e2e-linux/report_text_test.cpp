#include "platform/linux/report_text.h"

#include <gtest/gtest.h>

namespace vask {
namespace {

TEST(ApplicationTitle, IsTheFileNameWithoutFolderAndExtensionInLowerCaseButTheFirst) {
    EXPECT_EQ(ApplicationTitle("/opt/vask/vask"), "vask");
    EXPECT_EQ(ApplicationTitle("/opt/Vask Viewer/VASK.BIN"), "Vask");
    EXPECT_EQ(ApplicationTitle("/x/vAsK.Run.exe"), "vask.run");
    EXPECT_EQ(ApplicationTitle("/x/.Hidden"), ".hidden");
}

TEST(WithFullStop, IsAddedOnlyAfterACharacterAboveTheFullStop) {
    EXPECT_EQ(WithFullStop(""), "");
    EXPECT_EQ(WithFullStop("Disco lleno"), "Disco lleno.");
    EXPECT_EQ(WithFullStop("Hecho."), "Hecho.");
    EXPECT_EQ(WithFullStop("Failed to set data for ''"), "Failed to set data for ''");
    EXPECT_EQ(WithFullStop("1-"), "1-");
    EXPECT_EQ(WithFullStop("a/"), "a/.");
    EXPECT_EQ(WithFullStop("ca\xC3\xB1\xC3\xB3"), "ca\xC3\xB1\xC3\xB3.");
}

TEST(Balloon, CutsTitleAt63AndTextAt255Bytes) {
    EXPECT_EQ(BalloonTitle(std::string(70, 't')), std::string(63, 't'));
    EXPECT_EQ(BalloonText(std::string(300, 'x')), std::string(255, 'x'));
    EXPECT_EQ(BalloonText("corto"), "corto");
}

TEST(ReportLine, IsOneLineWithLineBreaksWrittenAsBackslashN) {
    EXPECT_EQ(ReportLine("vask", "message", "a\r\nb\nc\rd"), "vask: message: a\\nb\\nc\\nd\n");
    EXPECT_EQ(ReportLine("vask", "error", ""), "vask: error: \n");
}

}  // namespace
}  // namespace vask
