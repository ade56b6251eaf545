// What `vask --pending` prints of what came from outside: the names of
// recordings, the users and servers of their records, a server's reply.
#include <gtest/gtest.h>

#include "app/pending_recordings.h"

namespace vask {
namespace {

TEST(PendingReport, NothingFromOutsideSteersTheTerminal) {
    PendingRecording recording;
    recording.name = "a\x1b[2Jb.mp3";                 // clears the screen
    recording.bytes = 10;
    recording.owner = OwnerRecord{recording.name, "u\x1b]0;x\x07", "http://h\r\n", false};  // sets the title
    recording.why = "1 \xc2\x9b" "31m \xe2\x80\xae" "3pm.exe \xc3\xb1";  // C1 CSI, a right-to-left override, an n with tilde
    const std::string report = PendingReport({recording});

    EXPECT_EQ(report.find('\x1b'), std::string::npos) << report;
    EXPECT_EQ(report.find('\x07'), std::string::npos) << report;
    EXPECT_EQ(report.find('\r'), std::string::npos) << report;
    // One line a recording.
    EXPECT_EQ(report.find('\n'), report.size() - 1) << report;
    EXPECT_NE(report.find("a\\x1B[2Jb.mp3: 10 bytes"), std::string::npos) << report;
    EXPECT_NE(report.find("anotado para u\\x1B]0;x\\x07 en http://h\\x0D\\x0A;"), std::string::npos) << report;
#ifdef _WIN32
    // An ANSI code page's bytes above 0x7F are characters, never controls.
    EXPECT_NE(report.find("1 \xc2\x9b" "31m \xe2\x80\xae" "3pm.exe \xc3\xb1"), std::string::npos) << report;
#else
    EXPECT_NE(report.find("1 \\xC2\\x9B31m \\xE2\\x80\\xAE3pm.exe \xc3\xb1"), std::string::npos) << report;
#endif
}

}  // namespace
}  // namespace vask
