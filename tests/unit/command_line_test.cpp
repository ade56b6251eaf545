#include "platform/command_line.h"

#include <gtest/gtest.h>

#include "support/lead_bytes.h"

namespace vask {
namespace {

using test::NoLeadBytes;
bool HighBytesLead(unsigned char byte) { return byte >= 0x81; }

struct SplitCase {
    const char* text;
    std::vector<std::string> arguments;
};

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesEachArgumentWithoutQuotes) {
    EXPECT_EQ(SplitCommandLine(GetParam().text, NoLeadBytes), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTest,
    testing::Values(
        SplitCase{"", {}}, SplitCase{" \t\r\n", {}}, SplitCase{"\"\"", {}}, SplitCase{"\"\" \"\"", {}},
        // The viewer's parameters: the quoted address is one argument.
        SplitCase{"\"https://h/vask/filelistprovider.php?rec=1&uid=2\"",
                  {"https://h/vask/filelistprovider.php?rec=1&uid=2"}},
        SplitCase{"\"//h x/vask/filelistprovider.php?rec=&uid=\"", {"//h x/vask/filelistprovider.php?rec=&uid="}},
        SplitCase{"a b\tc", {"a", "b", "c"}}, SplitCase{"  a   b  ", {"a", "b"}},
        SplitCase{"a\"b c\"d e", {"ab cd", "e"}},
        // A quoted stretch runs to the end of the line when nothing closes it.
        SplitCase{"\"a b", {"a b"}},
        // A backslash escapes nothing.
        SplitCase{"C:\\x\\ \"y\\\"", {"C:\\x\\", "y\\"}},
        // Pairs of quotes before an argument are skipped.
        SplitCase{"\"\"\"a b\"", {"a b"}}, SplitCase{"\"\"a", {"a"}}, SplitCase{"a\"\"b", {"ab"}}));

TEST(SplitCommandLine, NeverSplitsOnTheByteAfterALeadByte) {
    EXPECT_EQ(SplitCommandLine("\x81 x \x82\"y", HighBytesLead),
              (std::vector<std::string>{"\x81 x", "\x82\"y"}));
}

}  // namespace
}  // namespace vask
