/*
 * Checks which server policy comes out of a policy file on disk, reading real files through
 * ReadPolicyFile and PolicyFromSource together. The results fall into three groups: nothing at the
 * path means no policy, a readable file gives its list, and something present but unreadable is a
 * problem instead of an absence. Each test works in its own temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/server_policy.h"
#include "platform/linux/policy_file.h"
#include "support/temp_dir.h"

namespace vask {
namespace {

namespace fs = std::filesystem;
using State = ServerPolicy::State;

// The policy the program makes of the file at path.
ServerPolicy ReadServerPolicyFile(const std::string& path) { return PolicyFromSource(ReadPolicyFile(path)); }

class PolicyFileTest : public testing::Test {
protected:
    std::string Write(const std::string& text) { return temp_.Write("policy.conf", text); }

    test::TempDir temp_;
    // Taken from temp_, so it has to stay declared after it.
    const fs::path dir_ = temp_.Path();
};

TEST_F(PolicyFileTest, NoFileIsNoPolicy) {
    EXPECT_EQ(ReadServerPolicyFile((dir_ / "policy.conf").string()).state, State::None);
    EXPECT_EQ(ReadServerPolicyFile((dir_ / "vask" / "policy.conf").string()).state, State::None);
    // With a plain file as the parent, opening the path fails with "not a directory" instead of
    // "no such file". Both count as no policy.
    std::ofstream(dir_ / "vask") << "a file where the folder would be";
    EXPECT_EQ(ReadServerPolicyFile((dir_ / "vask" / "policy.conf").string()).state, State::None);
}

TEST_F(PolicyFileTest, FileGivesItsList) {
    // The comment line is skipped and the space after the semicolon is trimmed from the second
    // host.
    const ServerPolicy policy = ReadServerPolicyFile(Write("# ours\nAllowedServers=pacs1; pacs2\n"));
    EXPECT_EQ(policy.state, State::List);
    EXPECT_EQ(policy.hosts, (std::vector<std::string>{"pacs1", "pacs2"}));
    EXPECT_EQ(policy.where, (dir_ / "policy.conf").string());
}

TEST_F(PolicyFileTest, SomethingThereThatCannotBeReadAllowsNone) {
    const std::string path = (dir_ / "policy.conf").string();
    // The same path is used for each obstacle in turn, so each one is removed before the next is
    // made.
    fs::create_directory(path);
    EXPECT_EQ(ReadServerPolicyFile(path).problem, "no se puede leer (no es un archivo)");
    fs::remove(path);

    // A FIFO with no writer must not hold the program up.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(ReadServerPolicyFile(path).problem, "no se puede leer (no es un archivo)");
    fs::remove(path);

    // A link to itself fails with a loop error. The name exists, so this must not pass for a
    // missing file.
    fs::create_symlink(path, path);
    EXPECT_EQ(ReadServerPolicyFile(path).state, State::Broken);
    fs::remove(path);

    if (geteuid() != 0) {  // root reads every file
        // Written before the mode is cleared, since afterwards this user could not open it. The
        // words in parentheses are the system's text for the error.
        Write("AllowedServers=pacs1\n");
        chmod(path.c_str(), 0);
        EXPECT_EQ(ReadServerPolicyFile(path).problem, "no se puede leer (Permission denied)");
    }
}

}  // namespace
}  // namespace vask
