// The Windows platform functions, run under Wine: the launcher with a real
// child program, and the texts of the message boxes.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/server_policy.h"
#include "platform/folder_lock.h"
#include "platform/link_scheme.h"
#include "platform/policy_source.h"
#include "platform/private_folders.h"
#include "platform/process_launcher.h"
#include "platform/report_rules.h"
#include "platform/system.h"
#include "platform/win32/scoped_handle.h"
#include "shell_box_user.h"
#include "support/files.h"
#include "support/lock_holder.h"
#include "support/scoped_environment.h"

namespace vask {
namespace {

// The policy the program makes of what the registry holds.
ServerPolicy ReadServerPolicy() { return PolicyFromSource(ReadPolicySource()); }

using test::ReadFileBytes;
using test::WriteFileBytes;

// A folder per test with a blank in its name, holding the viewer stand-in.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string parent = ProgramDirectory() + "launcher test\\";
        CreateDirectoryA(parent.c_str(), nullptr);
        folder_ = parent + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
        CreateDirectoryA(folder_.c_str(), nullptr);
        viewer_ = folder_ + "vaskviewer.exe";
        ASSERT_TRUE(CopyFileA((ProgramDirectory() + VIEWER_STAND_IN).c_str(), viewer_.c_str(), FALSE));
        DeleteFileA((folder_ + "received.txt").c_str());
        DeleteFileA((folder_ + "behaviour.txt").c_str());
    }

    std::string folder_;
    std::string viewer_;
};

TEST_F(LauncherTest, WaitsForTheExitCodeAndPassesTheParameters) {
    WriteFileBytes(folder_ + "behaviour.txt", "7 300");
    const std::int32_t result = ShellExecAndWait("open", viewer_, "\"https://h/vask/x.php?rec=1&uid=2\"", "", 1, true);
    EXPECT_EQ(result, 7);
    const std::string received = ReadFileBytes(folder_ + "received.txt");
    EXPECT_NE(received.find(" \"https://h/vask/x.php?rec=1&uid=2\"\n"), std::string::npos) << received;
}

TEST_F(LauncherTest, ReturnsZeroAtOnceWithoutWaiting) {
    WriteFileBytes(folder_ + "behaviour.txt", "7 2000");
    const DWORD start = GetTickCount();
    EXPECT_EQ(ShellExecAndWait("open", viewer_, "", "", 1, false), 0);
    EXPECT_LT(GetTickCount() - start, 1500u);
}

TEST_F(LauncherTest, ReturnsMinusOneWhenTheProgramIsMissing) {
    // The shell reports the missing file in a box of its own; a user presses OK.
    {
        test::ShellBoxUser user;
        EXPECT_EQ(ShellExecAndWait("open", folder_ + "missing.exe", "", "", 1, true), -1);
    }
}

TEST_F(LauncherTest, TheDoubledSeparatorOfTheViewerPathStillFindsTheProgram) {
    const std::string doubled = folder_.substr(0, folder_.size() - 1) + "\\\\vaskviewer.exe";
    EXPECT_EQ(ShellExecAndWait("open", doubled, "", "", 1, true), 0);
}

TEST_F(LauncherTest, HandlesMessagesWhileWaitingAndKeepsNoHandle) {
    // Long enough for several steps of the wait on a loaded machine, whose
    // Wine starts the viewer late and coalesces timer messages.
    WriteFileBytes(folder_ + "behaviour.txt", "0 1500");
    static int ticks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) { ++ticks; });
    DWORD handlesBefore = 0, handlesAfter = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
    EXPECT_EQ(ShellExecAndWait("open", viewer_, "", "", 1, true), 0);
    GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
    KillTimer(nullptr, timer);
    EXPECT_GE(ticks, 3);  // one coalesced tick per 100-ms step at most; none without processing
    EXPECT_EQ(handlesAfter, handlesBefore);
}

// The registration against the prefix's real registry; the keys are removed
// before and after each case.
class LinkSchemeTest : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CLASSES_ROOT, "vask"); }
    void TearDown() override { RegDeleteTreeA(HKEY_CLASSES_ROOT, "vask"); }

    // A value of the key (name "" the default value): its type and its bytes, as stored.
    static bool ReadValue(const char* key, const char* name, DWORD& type, std::string& bytes) {
        HKEY opened;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
        const ScopedKey handle(opened);
        char data[1024];
        DWORD size = sizeof data;
        const LONG status =
            RegQueryValueExA(handle.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        if (status != ERROR_SUCCESS) return false;
        bytes.assign(data, size);
        return true;
    }
    static bool ReadDefault(const char* key, DWORD& type, std::string& bytes) { return ReadValue(key, "", type, bytes); }
};

TEST_F(LinkSchemeTest, WritesEveryValueWithItsTerminatingZero) {
    RegisterLinkScheme();
    RegisterLinkScheme();  // a second time writes the same again
    const std::string command = "\"" + ProgramPath() + "\" %1 %2";
    const std::string icon = ProgramPath() + ",0";
    const struct {
        const char* key;
        const char* name;
        std::string bytes;
    } values[] = {
        {"vask", "", std::string("URL:vask viewer protocol", 25)},
        {"vask", "URL Protocol", std::string(1, '\0')},
        {"vask\\shell\\open\\command", "", std::string(command.c_str(), command.size() + 1)},
        {"vask\\DefaultIcon", "", std::string(icon.c_str(), icon.size() + 1)},
    };
    for (const auto& v : values) {
        DWORD type = 0;
        std::string bytes;
        ASSERT_TRUE(ReadValue(v.key, v.name, type, bytes)) << v.key << " " << v.name;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << v.key << " " << v.name;
        EXPECT_EQ(bytes, v.bytes) << v.key << " " << v.name;
    }
}

TEST_F(LinkSchemeTest, ACommandKeyThatCannotBeMadeFailsWithoutTouchingTheSchemeKey) {
    // Below a volatile key no lasting key can be made.
    HKEY shell;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "vask\\shell", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &shell, nullptr),
              ERROR_SUCCESS);
    ScopedKey(shell).Close();
    try {
        RegisterLinkScheme();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for ''");
    }
    DWORD type = 0;
    std::string bytes;
    ASSERT_TRUE(ReadDefault("vask", type, bytes));
    EXPECT_EQ(bytes, std::string("URL:vask viewer protocol", 25));
    EXPECT_FALSE(ReadDefault("vask\\shell\\open\\command", type, bytes));
    // The scheme is not made launchable without its command.
    EXPECT_FALSE(ReadValue("vask", "URL Protocol", type, bytes));
    EXPECT_FALSE(ReadDefault("vask\\DefaultIcon", type, bytes));
}

TEST(ApplicationTitle, IsTheFileNameWithItsRestInLowerCase) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"C:\\Program Files\\vask\\vask.exe", "vask"},
        {"C:\\VASK\\VASK.EXE", "Vask"},
        {"Z:\\a.b\\MyViewer.Helper.exe", "Myviewer.helper"},
        {"vask", "vask"},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplicationTitle(c.path), c.title) << c.path;
}

// The dictation folder's lock is the folder's, however its path is spelt:
// whoever holds it through one spelling keeps out every other. (Another
// drive letter for the same folder can't be shown here: Wine gives each of
// its drives a serial number of its own, even over one Unix folder.)
TEST(FolderLockSpellings, EverySpellingOfTheFolderIsOneLock) {
    const std::string parent = ProgramDirectory() + "lock test";
    CreateDirectoryA(parent.c_str(), nullptr);
    const std::string folder = parent + "\\Dictation Folder";
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
    char shortPath[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameA(folder.c_str(), shortPath, sizeof shortPath), 0u);
    ASSERT_STRNE(shortPath, folder.c_str()) << "no 8.3 name";
    std::string upper = folder;
    CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    std::string slashes = folder;
    for (char& c : slashes)
        if (c == '\\') c = '/';
    std::vector<std::string> spellings = {shortPath, upper, slashes, folder + "\\sub\\..", folder + "\\"};
    {
        test::LockHolder holder(folder);
        for (const std::string& spelling : spellings) {
            FolderLock lock(spelling);
            EXPECT_FALSE(lock.TryFor(std::chrono::milliseconds(0))) << spelling;
        }
    }
    test::LockHolder holder(shortPath);
    FolderLock lock(folder);
    EXPECT_FALSE(lock.TryFor(std::chrono::milliseconds(0))) << "held through " << shortPath;
    holder.Release();
    EXPECT_TRUE(lock.TryFor(std::chrono::milliseconds(1000)));
}

TEST(FolderLockSpellings, AFolderThatIsNotThereCannotBeLocked) {
    const std::string missing = ProgramDirectory() + "lock test\\missing";
    try {
        FolderLock lock(missing);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot lock folder \"" + missing + "\". ", 0), 0u) << e.what();
    }
}

// The account's private folders: made when missing, and refused when one
// stands there already that other accounts may change, as where TEMP is a
// shared folder and another account made vask there first. (Wine gives every
// file the Unix owner's account as its owner, so a folder of another account
// can't be shown here; Wine maps a list of rights to the Unix mode, so others'
// rights to write can.)
TEST(PrivateFolders, AFolderOthersMayChangeIsRefused) {
    const std::string shared = ProgramDirectory() + "shared temp\\";
    CreateDirectoryA(shared.c_str(), nullptr);
    RemoveDirectoryA((shared + "vask").c_str());
    const test::ScopedEnvironment temp("TMP", shared);
    const test::ScopedEnvironment temp2("TEMP", shared);
    const std::string made = ChunkFolder();
    EXPECT_EQ(made, shared + "vask");
    EXPECT_EQ(ChunkFolder(), made) << "a folder of its own is taken again";

    PSECURITY_DESCRIPTOR open = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;OICI;FA;;;WD)(A;OICI;FA;;;SY)",
                                                                     SDDL_REVISION_1, &open, nullptr));
    const ScopedLocalMemory heldOpen(open);
    BOOL present = FALSE, defaulted = FALSE;
    PACL everyone = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(open, &present, &everyone, &defaulted));
    ASSERT_EQ(SetNamedSecurityInfoA(const_cast<char*>(made.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    everyone, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    try {
        ChunkFolder();
        FAIL() << "a folder that everyone may change was used";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot use file \"" + made + "\". Other accounts may write in it") << e.what();
    }
    RemoveDirectoryA(made.c_str());
}

// The records folder, with the waiting runs and the locks, is the one the
// shell knows for the account: a LOCALAPPDATA of another value (another
// environment of the same account) moves neither it nor the locks.
TEST(PrivateFolders, TheRecordsFolderIsTheAccountsWhateverTheEnvironmentSays) {
    const std::string records = OwnersFolder();
    const std::string locks = LocksFolder();
    const std::string elsewhere = ProgramDirectory() + "another local app data";
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    const test::ScopedEnvironment moved("LOCALAPPDATA", elsewhere);
    EXPECT_EQ(OwnersFolder(), records);
    EXPECT_EQ(LocksFolder(), locks);
    EXPECT_EQ(locks, records + "\\locks");
    EXPECT_EQ(GetFileAttributesA((elsewhere + "\\vask").c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveDirectoryA(elsewhere.c_str());
}

// The administrator's policy in Wine's registry: the key is removed before
// and after each case.
class ServerPolicyRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { Remove(); }
    void TearDown() override { Remove(); }
    static void Remove() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies\\vask"); }
    static void Set(DWORD type, const void* data, DWORD size) {
        HKEY created;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies\\vask", 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &created, nullptr),
                  ERROR_SUCCESS);
        const ScopedKey key(created);
        if (data) RegSetValueExA(key.get(), "AllowedServers", 0, type, static_cast<const BYTE*>(data), size);
    }
};

TEST_F(ServerPolicyRegistryTest, NoKeyOrNoValueIsNoPolicy) {
    EXPECT_EQ(ReadServerPolicy().state, ServerPolicy::State::None);
    Set(REG_SZ, nullptr, 0);
    EXPECT_EQ(ReadServerPolicy().state, ServerPolicy::State::None);
}

TEST_F(ServerPolicyRegistryTest, TextValueGivesItsList) {
    const std::string value = " pacs1 ; 10.1.2.3;" + std::string(300, ' ') + "pacs2";
    Set(REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
    const ServerPolicy policy = ReadServerPolicy();
    EXPECT_EQ(policy.state, ServerPolicy::State::List);
    EXPECT_EQ(policy.hosts, (std::vector<std::string>{"pacs1", "10.1.2.3", "pacs2"}));
    // Stored without its terminating zero: the same.
    Set(REG_SZ, "pacs3", 5);
    EXPECT_EQ(ReadServerPolicy().hosts, std::vector<std::string>{"pacs3"});
}

TEST_F(ServerPolicyRegistryTest, ValueThatCannotBeUnderstoodAllowsNone) {
    const DWORD number = 1;
    Set(REG_DWORD, &number, sizeof number);
    EXPECT_EQ(ReadServerPolicy().problem, "no se puede leer (no es un valor REG_SZ)");
    Set(REG_SZ, "", 1);
    EXPECT_EQ(ReadServerPolicy().problem, "AllowedServers no nombra ningun servidor");
    EXPECT_EQ(PolicyRefusal(ReadServerPolicy(), "https:", "pacs1"),
              "La politica de servidores del administrador "
              "(HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\vask\\AllowedServers) no se puede aplicar: AllowedServers "
              "no nombra ningun servidor. No se abre ningun enlace.");
}

}  // namespace
}  // namespace vask
