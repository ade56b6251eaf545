/*
 * Checks how the vask link scheme is registered with a Linux desktop, first as plain text and then
 * on disk. The text tests give paths and file contents to ExecLine, DesktopEntry and
 * WithDefaultHandler and compare whole results, so a changed byte or key order shows up. The
 * fixture tests run RegisterLinkScheme against a temporary home and read back the desktop entry
 * and mimeapps.list. They share the process environment, which decides where the registration
 * writes, so SetUp has to prepare it before the call.
 */
#include "platform/link_scheme.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "platform/linux/link_scheme_files.h"
#include "platform/system.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace vask {
namespace {

namespace fs = std::filesystem;

TEST(ExecLine, QuotesThePathOnlyWhereTheDesktopEntryRulesAskForIt) {
    EXPECT_EQ(ExecLine("/opt/vask/vask"), "/opt/vask/vask %u");
    EXPECT_EQ(ExecLine("/opt/my vask/vask"), "\"/opt/my vask/vask\" %u");
    // Quoting escapes " ` $ \ with a backslash; a string value then doubles
    // every backslash.
    EXPECT_EQ(ExecLine("/a b/$x"), "\"/a b/\\\\$x\" %u");
    // One backslash becomes two by quoting and four by the string rule; the eight in this literal
    // are those four. The backslash alone is enough to bring the quotes, as the path has no space.
    EXPECT_EQ(ExecLine("/a\\b"), "\"/a\\\\\\\\b\" %u");
    EXPECT_EQ(ExecLine("/a\"b"), "\"/a\\\\\"b\" %u");
    // A percent sign starts a field code such as %u, so a literal one is doubled. It does not call
    // for quotes.
    EXPECT_EQ(ExecLine("/100%/vask"), "/100%%/vask %u");
}

TEST(DesktopEntry, HandlesVaskLinksWithoutShowingInMenus) {
    EXPECT_EQ(DesktopEntry("/opt/vask/vask"),
              "[Desktop Entry]\nType=Application\nName=vask\nNoDisplay=true\n"
              "MimeType=x-scheme-handler/vask;\nExec=/opt/vask/vask %u\n");
}

// Both members are the full text of a mimeapps.list, before and after the handler is set.
struct MimeappsCase {
    const char* before;
    const char* after;
};

class WithDefaultHandlerTest : public testing::TestWithParam<MimeappsCase> {};

TEST_P(WithDefaultHandlerTest, SetsTheHandlerAndKeepsEveryOtherLine) {
    EXPECT_EQ(WithDefaultHandler(GetParam().before), GetParam().after);
}

// The cases cover an empty list, a last line without a line break, and a group followed by a blank
// line, where the new entry goes before the blank. With duplicates, the first handler line is
// replaced in place and the later one dropped, even though it has spaces round its equals sign.
// The key is compared whole, so x-scheme-handler/vaskx survives.
INSTANTIATE_TEST_SUITE_P(
    Cases, WithDefaultHandlerTest,
    testing::Values(
        MimeappsCase{"", "[Default Applications]\nx-scheme-handler/vask=vask.desktop\n"},
        MimeappsCase{"[Added Associations]\ntext/plain=gedit.desktop;",
                     "[Added Associations]\ntext/plain=gedit.desktop;\n"
                     "[Default Applications]\nx-scheme-handler/vask=vask.desktop\n"},
        MimeappsCase{"# mine\n[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\na/b=c;\n",
                     "# mine\n[Default Applications]\ntext/html=firefox.desktop\n"
                     "x-scheme-handler/vask=vask.desktop\n\n[Added Associations]\na/b=c;\n"},
        MimeappsCase{"[Default Applications]\nx-scheme-handler/vask=old.desktop;\ntext/html=f.desktop\n"
                     "x-scheme-handler/vask = other.desktop\nx-scheme-handler/vaskx=y.desktop\n",
                     "[Default Applications]\nx-scheme-handler/vask=vask.desktop\ntext/html=f.desktop\n"
                     "x-scheme-handler/vaskx=y.desktop\n"},
        // The handler line of another group is not ours to change.
        MimeappsCase{"[Removed Associations]\nx-scheme-handler/vask=vask.desktop;\n[Default Applications]\n",
                     "[Removed Associations]\nx-scheme-handler/vask=vask.desktop;\n[Default Applications]\n"
                     "x-scheme-handler/vask=vask.desktop\n"}));

using test::ReadFileBytes;
using test::WriteFileBytes;

// A home of its own, with the XDG variables pointing into it.
class RegisterLinkSchemeTest : public testing::Test {
protected:
    // The environment belongs to the whole process, so XDG values set by one test would reach the
    // next. With both unset, the registration falls back to .local/share and .config under HOME.
    void SetUp() override {
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
    test::TempDir homeFolder_;
    // Initialised from homeFolder_, which therefore has to be declared first.
    const fs::path home_ = homeFolder_.Path();
};

TEST_F(RegisterLinkSchemeTest, WritesTheDesktopEntryAndTheDefaultUnderHome) {
    RegisterLinkScheme();
    EXPECT_EQ(ReadFileBytes(home_ / ".local/share/applications/vask.desktop"), DesktopEntry(ProgramPath()));
    EXPECT_EQ(ReadFileBytes(home_ / ".config/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/vask=vask.desktop\n");
    // Registering again writes the same again.
    RegisterLinkScheme();
    EXPECT_EQ(ReadFileBytes(home_ / ".config/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/vask=vask.desktop\n");
    // Counts the entries of .config: just the list, so two registrations left no temporary or
    // backup file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(home_ / ".config"), fs::directory_iterator()), 1);
}

TEST_F(RegisterLinkSchemeTest, FollowsTheXdgVariablesAndKeepsALinkedListAndItsMode) {
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    // The link below needs its parent folder to exist. The data folder is not created here, so the
    // registration has to make it.
    fs::create_directories(home_ / "config");
    fs::create_directories(home_ / "dotfiles");
    WriteFileBytes(home_ / "dotfiles/mimeapps.list", "[Default Applications]\ntext/html=f.desktop\n");
    fs::permissions(home_ / "dotfiles/mimeapps.list", fs::perms(0640));
    fs::create_symlink(home_ / "dotfiles/mimeapps.list", home_ / "config/mimeapps.list");

    RegisterLinkScheme();

    EXPECT_TRUE(fs::exists(home_ / "data/applications/vask.desktop"));
    // Renaming a new file over the link would turn it into a regular file and leave the linked
    // list unchanged. The new content has to arrive at the link's target, with the target's 0640
    // mode kept.
    EXPECT_TRUE(fs::is_symlink(home_ / "config/mimeapps.list"));
    EXPECT_EQ(ReadFileBytes(home_ / "dotfiles/mimeapps.list"),
              "[Default Applications]\ntext/html=f.desktop\nx-scheme-handler/vask=vask.desktop\n");
    EXPECT_EQ(fs::status(home_ / "dotfiles/mimeapps.list").permissions(), fs::perms(0640));
}

TEST_F(RegisterLinkSchemeTest, AFolderThatCannotBeWrittenFailsAndLeavesTheListAlone) {
    if (geteuid() == 0) {
        // Root writes anywhere; a file where the folder should be fails for everyone.
        WriteFileBytes(home_ / ".local", "");
    } else {
        // Without write permission no folder can be created under home. Search permission stays,
        // so the existence check at the end can still look inside.
        fs::permissions(home_, fs::perms::owner_read | fs::perms::owner_exec);
    }
    try {
        RegisterLinkScheme();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for ''");
    }
    // The desktop entry comes first and its failure ends the registration. In the root branch
    // .config could still have been written, so this check depends on that order.
    EXPECT_FALSE(fs::exists(home_ / ".config/mimeapps.list"));
}

TEST_F(RegisterLinkSchemeTest, AListThatCannotBeReplacedStaysAsItWas) {
    // A file cannot be renamed over a folder, so the replacement fails for root too, with no need
    // to change permissions.
    fs::create_directories(home_ / ".config/mimeapps.list");  // a folder where the file should be
    EXPECT_THROW(RegisterLinkScheme(), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(home_ / ".config/mimeapps.list"));
    for (const auto& entry : fs::directory_iterator(home_ / ".config"))
        EXPECT_EQ(entry.path().filename(), "mimeapps.list");  // no temporary file left behind
}

}  // namespace
}  // namespace vask
