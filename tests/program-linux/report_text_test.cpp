#include "program/linux/report_text.h"

#include <gtest/gtest.h>

#include "platform/report_rules.h"

#include <vector>

namespace vask {
namespace {

TEST(ApplicationTitle, IsTheFileNameWithoutFolderAndExtensionInLowerCaseButTheFirst) {
    EXPECT_EQ(ApplicationTitle("/opt/vask/vask"), "vask");
    EXPECT_EQ(ApplicationTitle("/opt/Vask Viewer/VASK.BIN"), "Vask");
    EXPECT_EQ(ApplicationTitle("/x/vAsK.Run.exe"), "vask.run");
    EXPECT_EQ(ApplicationTitle("/x/.Hidden"), ".hidden");
}

TEST(ReportLine, IsOneLineWithLineBreaksWrittenAsBackslashN) {
    EXPECT_EQ(ReportLine("vask", "message", "a\r\nb\nc\rd"), "vask: message: a\\nb\\nc\\nd\n");
    EXPECT_EQ(ReportLine("vask", "error", ""), "vask: error: \n");
}

// A reply's text reaches the terminal: nothing in it may act as a control.
TEST(ReportLine, ControlCharactersAndBrokenUtf8AreEscaped) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"OK", "OK"},
        {"\x1B]0;owned\x07\x1B[2J", "\\x1B]0;owned\\x07\\x1B[2J"},
        {std::string("a\0b\tc\x7F", 6), "a\\x00b\\x09c\\x7F"},
        {"a\xC2\x9B" "31mb", "a\\xC2\\x9B31mb"},           // C1 CSI
        {"a\x9B" "31mb", "a\\x9B31mb"},                   // a lone byte that is no UTF-8
        {"OK \xE2\x80\xAE" "txt.exe", "OK \\xE2\\x80\\xAEtxt.exe"},  // right-to-left override
        {"a\xE2\x81\xA6" "b", "a\\xE2\\x81\\xA6b"},                // left-to-right isolate
        {"a\xC3\xB1o \xE2\x82\xAC \xF0\x9F\x98\x80", "a\xC3\xB1o \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xC0\xAF\xED\xA0\x80\xE2\x82", "\\xC0\\xAF\\xED\\xA0\\x80\\xE2\\x82"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReportLine("vask", "message", c.text), "vask: message: " + c.shown + "\n");
}

// A large text goes out in pieces, never copied whole, however much its
// escapes make of it.
TEST(ReportLine, LargeTextGoesOutInPieces) {
    const std::string text = std::string(100000, '\x01') + "\xC3\xB1" + std::string(100000, 'x');
    std::vector<std::string> pieces;
    ReportLineInPieces("vask", "message", text, [&](const std::string& piece) { pieces.push_back(piece); });
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_LE(piece.size(), 65536u + 8u);
        joined += piece;
    }
    std::string expected = "vask: message: ";
    for (int i = 0; i < 100000; ++i) expected += "\\x01";
    expected += "\xC3\xB1" + std::string(100000, 'x') + "\n";
    EXPECT_EQ(joined, expected);
    EXPECT_GT(pieces.size(), 6u);
}

}  // namespace
}  // namespace vask
