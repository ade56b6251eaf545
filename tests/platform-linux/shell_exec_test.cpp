/*
 * Runs ShellExecAndWait against real /bin/sh scripts that each test writes into a temporary folder
 * of its own. A script tells what it saw through its exit code or through a file it leaves beside
 * itself, and the test reads that file once the waiting call has returned. That order matters:
 * only a call whose last argument is true may be followed by a read of the script's output. The
 * remaining tests cover starts that fail, the umask the program gets, a call that doesn't wait,
 * and Qt events handled during a wait.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/process_launcher.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace vask {
namespace {

namespace fs = std::filesystem;

// A folder with small shell-script programs, each started for real.
class ShellExecAndWaitTest : public testing::Test {
protected:
    // The stream is a temporary, so the script is written out and closed at the end of that
    // statement, before it can be started. chmod then sets the mode outright, whatever the umask
    // left.
    std::string Program(const std::string& name, const std::string& body) {
        const fs::path path = dir_ / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string Read(const std::string& name) { return test::ReadFileBytes(dir_ / name); }

    test::TempDir folder_;
    // Built from folder_, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    const fs::path dir_ = folder_.Path();
};

TEST_F(ShellExecAndWaitTest, ReturnsTheExitCode) {
    EXPECT_EQ(ShellExecAndWait("open", Program("seven", "exit 7"), "", "", 1, true), 7);
    EXPECT_EQ(ShellExecAndWait("open", Program("zero", "exit 0"), "", "", 1, true), 0);
}

TEST_F(ShellExecAndWaitTest, GivesEachParameterAsOneArgumentWithoutQuotes) {
    const std::string args = Program("args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0.out\"");
    // The quoted address loses its quotes and stays one argument although it holds ? and &. $HOME
    // and '*' arrive as typed, single quotes included, which shows that no shell expands the
    // parameters on the way.
    ASSERT_EQ(ShellExecAndWait("open", args, "\"https://h/vask/filelistprovider.php?rec=7&uid=1.2\" $HOME '*'",
                               "", 1, true),
              0);
    EXPECT_EQ(Read("args.out"), "[https://h/vask/filelistprovider.php?rec=7&uid=1.2]\n[$HOME]\n['*']\n");
}

TEST_F(ShellExecAndWaitTest, RunsInTheGivenDirectoryOrTheCurrentOne) {
    fs::create_directory(dir_ / "work dir");
    // The result goes beside the script and not into the current directory, so both runs write the
    // same where.out and the second overwrites the first.
    const std::string where = Program("where", "pwd > \"$(dirname \"$0\")/where.out\"");
    ASSERT_EQ(ShellExecAndWait("open", where, "", (dir_ / "work dir").string(), 1, true), 0);
    EXPECT_EQ(Read("where.out"), (dir_ / "work dir").string() + "\n");
    ASSERT_EQ(ShellExecAndWait("open", where, "", "", 1, true), 0);
    EXPECT_EQ(Read("where.out"), fs::current_path().string() + "\n");
}

TEST_F(ShellExecAndWaitTest, IsMinusOneWhenTheProgramCannotStartOrHasNoExitCode) {
    EXPECT_EQ(ShellExecAndWait("open", (dir_ / "missing").string(), "", "", 1, true), -1);
    const fs::path plain = dir_ / "plain";
    // Created without an execute bit and without a "#!" line, so the file exists but can't be run.
    std::ofstream(plain) << "not a program";
    EXPECT_EQ(ShellExecAndWait("open", plain.string(), "", "", 1, true), -1);
    EXPECT_EQ(ShellExecAndWait("open", Program("ok", "exit 0"), "", (dir_ / "nowhere").string(), 1, true), -1);
    EXPECT_EQ(ShellExecAndWait("print", Program("ok", "exit 0"), "", "", 1, true), -1);
    // Ended by a signal: no exit code.
    EXPECT_EQ(ShellExecAndWait("open", Program("killed", "kill -9 $$"), "", "", 1, true), -1);
}

// The program makes its files for its user alone, whatever this process's
// umask, which stays as it was.
TEST_F(ShellExecAndWaitTest, TheProgramsFilesAreItsUsersAlone) {
    // Sets a mask other than the expected 0077, so a script that merely inherited it would print
    // 0022 and fail the test.
    const mode_t before = umask(022);
    const std::string writer = Program("writer", "umask > \"$0.umask\"; : > \"$0.made\"");
    ASSERT_EQ(ShellExecAndWait("open", writer, "", "", 1, true), 0);
    EXPECT_EQ(Read("writer.umask"), "0077\n");
    struct stat made {};
    ASSERT_EQ(stat((dir_ / "writer.made").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0600u);
    // umask returns the mask it replaces, so this one call both checks that 022 is still in force
    // and puts the earlier mask back.
    EXPECT_EQ(umask(before), 022u);
}

TEST_F(ShellExecAndWaitTest, WithoutWaitingIsZeroAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    // The script sleeps for 2 s and the limit below is 1 s, so a call that waited for it couldn't
    // pass.
    EXPECT_EQ(ShellExecAndWait("open", Program("slow", "sleep 2"), "", "", 1, false), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(ShellExecAndWaitTest, HandlesPendingEventsWhileItWaits) {
    int argc = 1;
    char name[] = "shell_exec_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    EXPECT_EQ(ShellExecAndWait("open", Program("wait", "sleep 0.6; exit 3"), "", "", 1, true), 3);
    // The script takes about 600 ms and the timer fires every 50 ms, so some 12 ticks are
    // possible. Asking for 3 leaves room for a slow machine, while a wait that handled no events
    // would give none.
    EXPECT_GE(ticks, 3);
}

}  // namespace
}  // namespace vask
