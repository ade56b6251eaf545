// vask.exe's version resource as Windows reads it: the numbers and texts that
// Explorer, inventory tools and the installer's upgrade see.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

class VersionResource : public ::testing::Test {
protected:
    // The size is asked first because the buffer must exist before the block is read into it. A
    // fatal failure here keeps the test body from running.
    void SetUp() override {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(VASK_EXE, &ignored);
        ASSERT_NE(size, 0u) << "no version resource in " << VASK_EXE;
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(VASK_EXE, 0, size, data_.data()));
    }

    // Looks in the 040904B0 string block alone, so a text filed only under another block comes
    // back as "(missing)", as does one of length 0. The result is a copy, not a pointer into
    // data_.
    std::string Text(const char* name) {
        void* value = nullptr;
        UINT length = 0;
        const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueA(data_.data(), path.c_str(), &value, &length) || length == 0) return "(missing)";
        return static_cast<const char*>(value);
    }

    // VerQueryValueA gives pointers into this buffer, so it must stay unchanged while they are
    // used.
    std::vector<char> data_;
};

TEST_F(VersionResource, NumbersAreTheProjectVersion) {
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data_.data(), "\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first, so the major number lands in the high word: 2.3.4 gives
    // 0x00020003 here and 0x00040000 for low.
    const DWORD high = MAKELONG(VASK_VERSION_MINOR, VASK_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, VASK_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST_F(VersionResource, Texts) {
    EXPECT_EQ(Text("FileVersion"), VASK_VERSION);
    EXPECT_EQ(Text("ProductVersion"), VASK_VERSION);
    EXPECT_EQ(Text("ProductName"), "vask");
    EXPECT_EQ(Text("OriginalFilename"), "vask.exe");
    EXPECT_EQ(Text("FileDescription"), "vask: opens the image viewer on vask:// links and uploads its dictations");
}

}  // namespace
