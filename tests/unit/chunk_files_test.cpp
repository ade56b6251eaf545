// The upload's chunk files: new and empty, of their own, in the account's
// chunk folder, never in the working directory.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "platform/chunk_files.h"
#include "support/files.h"
#include "support/scoped_environment.h"
#include "support/scratch_folder.h"

namespace vask::test {
namespace {

namespace fs = std::filesystem;

// Chunk files go to the account's own folder, never the working directory
// (a browser's folder or the user's home), where a killed run would leave
// fragments of a dictation behind.
TEST(MakeTempFileName, MakesNewEmptyFilesOfItsOwnInTheAccountsChunkFolder) {
    ScratchFolder scratch;
    const std::regex pattern = ChunkFileNamePattern();
    std::set<std::string> names;
    for (int i = 0; i < 40; ++i) {
        const std::string name = MakeTempFileName();
        EXPECT_TRUE(fs::equivalent(fs::path(name).parent_path(), scratch.ChunkFolder())) << name;
        EXPECT_TRUE(std::regex_match(fs::path(name).filename().string(), pattern)) << name;
        EXPECT_TRUE(fs::is_regular_file(name));
        EXPECT_EQ(fs::file_size(name), 0u);
        names.insert(fs::path(name).filename().string());
#ifndef _WIN32
        EXPECT_EQ(fs::status(name).permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
    }
    EXPECT_EQ(names.size(), 40u);
    EXPECT_EQ(scratch.ChunkFileNames().size(), 40u);
    EXPECT_TRUE(scratch.FileNames().empty());
#ifndef _WIN32
    EXPECT_EQ(fs::status(scratch.ChunkFolder()).permissions(), fs::perms::owner_all);
#endif
}

#ifndef _WIN32
TEST(MakeTempFileName, NeverTakesAnExistingFile) {
    ScratchFolder scratch;
    fs::create_directory(scratch.ChunkFolder());
    // Every name but a few is taken: the ones left are found, the others kept.
    for (unsigned n = 1; n <= 0xFFFF; ++n) {
        if (n % 4096 == 7) continue;
        char name[16];
        std::snprintf(name, sizeof name, "%X.TMP", n);
        std::ofstream(scratch.ChunkFolder() / name) << "theirs";
    }
    std::set<std::string> made;
    for (int i = 0; i < 16; ++i) made.insert(fs::path(MakeTempFileName()).filename().string());
    EXPECT_EQ(made.size(), 16u);
    for (const std::string& name : made) EXPECT_EQ(std::stoul(name, nullptr, 16) % 4096, 7u) << name;
    EXPECT_EQ(ReadFileBytes(scratch.ChunkFolder() / "1.TMP"), "theirs");
}

// Without a runtime folder, the user's cache folder holds the chunk folder;
// a chunk folder that others could read is made private again, and one
// that is a link to elsewhere is refused.
TEST(MakeTempFileName, WithoutARuntimeFolderTheUsersCacheFolderHoldsIt) {
    ScratchFolder scratch;
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", "");
    ScopedEnvironment cache("XDG_CACHE_HOME", "");
    ScopedEnvironment home("HOME", scratch.Path().string());

    const fs::path name = MakeTempFileName();
    EXPECT_TRUE(fs::equivalent(name.parent_path(), scratch.Path() / ".cache" / "vask")) << name;
    EXPECT_EQ(fs::status(name.parent_path()).permissions(), fs::perms::owner_all);

    fs::permissions(name.parent_path(), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    MakeTempFileName();
    EXPECT_EQ(fs::status(name.parent_path()).permissions(), fs::perms::owner_all);

    fs::remove_all(name.parent_path());
    fs::create_directory(scratch.Path() / "elsewhere");
    fs::create_directory_symlink(scratch.Path() / "elsewhere", name.parent_path());
    EXPECT_THROW(MakeTempFileName(), std::runtime_error);
    EXPECT_TRUE(fs::is_empty(scratch.Path() / "elsewhere"));
}

TEST(MakeTempFileName, NowhereToMakeItIsAnErrorNamingTheFolder) {
    ScopedEnvironment variable("XDG_RUNTIME_DIR", "/proc/no such folder");
    try {
        MakeTempFileName();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/proc/no such folder/vask"), std::string::npos) << e.what();
    }
}
#endif

// A chunk written into a file of our own holds the chunk alone, whatever the
// file held before: a longer one, an empty one, or the same length.
TEST(WriteChunkFile, OurOwnFileHoldsTheNewChunkAlone) {
    ScratchFolder scratch;
    const std::string path = MakeTempFileName();
    const struct {
        std::string before, chunk;
    } cases[] = {
        {"", std::string("a\0\r\nb", 5)},
        {std::string(70000, 'x'), "short"},
        {"12345", "abcde"},
        {"longer than nothing", ""},
    };
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
        EXPECT_TRUE(WriteChunkFile(path, c.chunk.data(), c.chunk.size(), true));
        EXPECT_EQ(ReadFileBytes(path), c.chunk) << c.before.size() << " bytes before";
    }
    // Not our own: a name taken meanwhile is left as it is.
    EXPECT_FALSE(WriteChunkFile(path, "new", 3, false));
    EXPECT_EQ(ReadFileBytes(path), "");
}

}  // namespace
}  // namespace vask::test
