// vask.exe's manifest and icon as Windows reads them, and what the manifest
// does to a process: this test program carries vask.rc too, so it runs as
// vask.exe does.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/scoped_handle.h"
#include "program/win32/tray_icon_image.h"

namespace vask {
namespace {

// A resource's bytes, or empty when it is missing.
std::string ResourceBytes(HMODULE module, LPCSTR type, WORD id) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!found) return std::string();
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    return data ? std::string(static_cast<const char*>(data), SizeofResource(module, found)) : std::string();
}

// vask.exe loaded as a file of resources, never run.
class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(program_, nullptr) << "cannot open " << VASK_EXE;
    }
    const ScopedLibrary library_{
        LoadLibraryExA(VASK_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)};
    const HMODULE program_ = library_.get();
};

TEST_F(ProgramResources, ManifestIsThisProgramsAndAsksForWhatWindowsNeeds) {
    const std::string manifest = ResourceBytes(program_, MAKEINTRESOURCEA(24) /* RT_MANIFEST */, 1);
    ASSERT_FALSE(manifest.empty()) << "no manifest resource 1";
    EXPECT_EQ(manifest, ResourceBytes(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(24), 1));
    for (const char* part : {
             "level=\"asInvoker\"",
             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
             ">true/pm</dpiAware>",
             ">PerMonitorV2, PerMonitor</dpiAwareness>",
             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
         })
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    // The texts are ANSI bytes: the process keeps the system's code page.
    EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos);
}

TEST_F(ProgramResources, IconHoldsEverySizeIn32BitColour) {
    const std::string group = ResourceBytes(program_, MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, 1);
    ASSERT_GE(group.size(), 6u);
    const auto word = [&group](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(group[at]) |
                                     static_cast<unsigned char>(group[at + 1]) << 8);
    };
    const unsigned count = word(4);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::string sizes;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 14 * i;
        const unsigned width = static_cast<unsigned char>(group[entry]);
        sizes += std::to_string(width == 0 ? 256 : width) + " ";
        EXPECT_EQ(word(entry + 6), 32u) << "bits per pixel of image " << i;
    }
    EXPECT_EQ(sizes, "16 20 24 32 48 256 ");
}

// What the manifest does to the process. The loader takes the DPI mode from
// the settings of the process's activation context, which exist only with
// a manifest; the awareness the process reports is Windows' verdict (Wine
// reports every process aware, so there the settings are what tell).
std::wstring ContextSetting(const wchar_t* schema, const wchar_t* name) {
    wchar_t value[128] = {};
    SIZE_T size = 0;
    if (!QueryActCtxSettingsW(0, nullptr, schema, name, value, sizeof value / sizeof value[0], &size))
        return L"(missing)";
    return value;
}

TEST(Manifest, MakesTheProcessPerMonitorDpiAware) {
    EXPECT_EQ(ContextSetting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), L"true/pm");
    EXPECT_EQ(ContextSetting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
              L"PerMonitorV2, PerMonitor");
    EXPECT_TRUE(IsProcessDPIAware());
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
}

TEST(Manifest, LeadsComctl32ToCommonControls6) {
    ACTCTX_SECTION_KEYED_DATA redirection{};
    redirection.cbSize = sizeof redirection;
    EXPECT_TRUE(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll",
                                         &redirection));
    const ScopedLibrary controls(LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    ASSERT_TRUE(controls.valid());
    EXPECT_NE(GetProcAddress(controls.get(), "LoadIconMetric"), nullptr);
}

// The notification-area icon as the form hands it to the system: as wide as
// the system's small icon at the current DPI, 32-bit, with an alpha channel
// that draws the badge's round edge.
TEST_F(ProgramResources, TrayIconIsA32BitImageOfTheSmallIconSize) {
    const int size = GetSystemMetrics(SM_CXSMICON);
    if (const char* expected = std::getenv("VASK_EXPECTED_SMALL_ICON")) {
        EXPECT_EQ(size, std::atoi(expected));
    }
    HICON icon = LoadTrayIconImage(program_, 1);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    ASSERT_NE(info.hbmColor, nullptr);
    ASSERT_TRUE(GetObjectA(info.hbmColor, sizeof colour, &colour));
    EXPECT_EQ(colour.bmWidth, size);
    EXPECT_EQ(colour.bmHeight, GetSystemMetrics(SM_CYSMICON));
    EXPECT_EQ(colour.bmBitsPixel, 32);

    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = colour.bmWidth;
    format.bmiHeader.biHeight = -colour.bmHeight;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(colour.bmWidth) * colour.bmHeight * 4);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, info.hbmColor, 0, colour.bmHeight, pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(rows, colour.bmHeight);
    int transparent = 0, opaque = 0, edge = 0;
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        if (pixels[i] == 0) ++transparent;
        else if (pixels[i] == 255) ++opaque;
        else ++edge;
    }
    EXPECT_EQ(pixels[3], 0) << "a corner outside the badge";
    EXPECT_GT(opaque, 0);
    EXPECT_GT(edge, 0) << "no pixel between transparent and opaque: " << transparent << " transparent";

    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

}  // namespace
}  // namespace vask
