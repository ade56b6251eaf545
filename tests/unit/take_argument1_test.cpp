#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line.h"
#include "support/lead_bytes.h"

namespace vask {
namespace {

using test::NoLeadBytes;
bool LeadBytes81To9F(unsigned char byte) { return byte >= 0x81 && byte <= 0x9F; }

struct CommandLineCase {
    std::string commandLine;
    std::string argument1;
};

TEST(TakeArgument1, CommandLines) {
    const std::vector<CommandLineCase> cases = {
        {"\"C:\\Program Files\\vask\\vask.exe\" \"vask://h/o?userid=7&rec=1\"", "vask://h/o?userid=7&rec=1"},
        {"\"C:\\Program Files\\vask\\vask.exe\" vask://h/o?rec=1", "vask://h/o?rec=1"},
        // An unquoted program name with a blank: its second piece is argument 1.
        {"C:\\Program Files\\vask\\vask.exe vask://h/o", "Files\\vask\\vask.exe"},
        // Nothing after the name but blanks and pairs of double quotes.
        {"", ""},
        {"vask.exe", ""},
        {"\"C:\\Program Files\\vask.exe\"", ""},
        {"vask.exe   \t ", ""},
        {"vask.exe \"\"", ""},
        {"vask.exe \"\" \"\"\"\" ", ""},
        // Pairs of double quotes before an argument are skipped.
        {"vask.exe \"\"vask://h/o", "vask://h/o"},
        {"vask.exe \"\" vask://h/o", "vask://h/o"},
        {"\"\" vask.exe vask://h/o", "vask://h/o"},
        {"vask.exe \"\"\"vask://h/o a\"", "vask://h/o a"},
        // Bytes 1-32 are blanks: tabs, line breaks, control bytes.
        {"vask.exe\tvask://h/o\x01more", "vask://h/o"},
        {"vask.exe\r\n\x1Fvask://h/o\x7Fz\x80", "vask://h/o\x7Fz\x80"},
        // An unquoted blank ends the link; a quoted one belongs to it.
        {"vask.exe vask://h/o?userid=a b&rec=1", "vask://h/o?userid=a"},
        {"vask.exe \"vask://h/o?userid=a b&rec=1\"", "vask://h/o?userid=a b&rec=1"},
        {"vask.exe vask://h/o?u\"serid=a b\"&rec=1 x", "vask://h/o?userid=a b&rec=1"},
        {"vask.exe \"vask://h/o?userid=a b", "vask://h/o?userid=a b"},
        {"vask.exe a\"\"b c", "ab"},
        // A backslash escapes nothing.
        {"vask.exe \"D:\\cases\\\" x", "D:\\cases\\"},
        {"vask.exe D:\\cases\\x.txt", "D:\\cases\\x.txt"},
        {"vask.exe first second", "first"},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE("command line: " + c.commandLine);
        EXPECT_EQ(TakeArgument1(c.commandLine, NoLeadBytes), c.argument1);
    }
}

TEST(TakeArgument1, SecondBytesOfDoubleByteCharactersAreOrdinary) {
    EXPECT_EQ(TakeArgument1("vask.exe a\x81 b c", LeadBytes81To9F), "a\x81 b");
    EXPECT_EQ(TakeArgument1("vask.exe \"a\x81\" b\" c", LeadBytes81To9F), "a\x81\" b");
    EXPECT_EQ(TakeArgument1("vask.exe a\x81", LeadBytes81To9F), "a\x81");
}

}  // namespace
}  // namespace vask
