// The launch link as the command line brings it: argument 1 taken, split
// into LaunchParams, and the addresses built from them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "address_checks.h"
#include "app/addresses.h"
#include "app/launch_link.h"
#include "check.h"
#include "platform/command_line.h"

namespace {

bool NoLeadBytes(unsigned char) { return false; }

// The lead bytes of code page 932 (Shift JIS), a double-byte ANSI code page.
bool ShiftJisLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// True when `text` holds one of `bytes`, not counting the second byte of a
// double-byte character.
bool HoldsOutsideTrailBytes(const std::string& text, vask::LeadBytePredicate isLeadByte, bool blanks,
                            const char* bytes) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isLeadByte(c) && i + 1 < text.size()) {
            ++i;
            continue;
        }
        if (blanks && c >= 1 && c <= 32) return true;
        if (c != 0 && std::string(bytes).find(static_cast<char>(c)) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

// The first byte chooses the code page (even: UTF-8, no lead bytes; odd: a
// double-byte one); the rest is the command line, program name first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const vask::LeadBytePredicate isLeadByte = (data[0] & 1) ? &ShiftJisLeadByte : &NoLeadBytes;
    const std::string commandLine(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string link = vask::TakeArgument1(commandLine, isLeadByte);
    FUZZ_CHECK(!HoldsOutsideTrailBytes(link, isLeadByte, false, "\""));
    FUZZ_CHECK(link.size() <= commandLine.size());

    const vask::LaunchParams params = vask::ParseLaunchLink(link, isLeadByte);
    if (link.empty()) FUZZ_CHECK(!params.hasPath && params.host.empty());
    // Backslashes count as "/"; every link that holds "://" has a path, and
    // only such a link has a host.
    std::string slashed = link;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    const bool authority = slashed.find("://") != std::string::npos;
    if (isLeadByte == &NoLeadBytes && authority) FUZZ_CHECK(params.hasPath);
    if (isLeadByte == &NoLeadBytes && !authority) FUZZ_CHECK(params.host.empty());
    for (const std::string* value : {&params.userid, &params.protocol, &params.rec, &params.uid}) {
        FUZZ_CHECK(!HoldsOutsideTrailBytes(*value, isLeadByte, true, "&|\""));
        FUZZ_CHECK(value->size() <= link.size());
    }
    FUZZ_CHECK(!HoldsOutsideTrailBytes(params.host, isLeadByte, false, "/:\\\""));

    // The addresses are the values joined, nothing encoded or dropped.
    const std::string base = vask::ServerBase(params);
    FUZZ_CHECK(base == params.protocol + "//" + params.host);
    const std::string fileList = vask::FileListAddress(params);
    FUZZ_CHECK(fileList == base + "/vask/filelistprovider.php?rec=" + params.rec + "&uid=" + params.uid);

    // The viewer's parameters are always exactly one argument: the address.
    if (isLeadByte == &NoLeadBytes) {
        const std::vector<std::string> arguments =
            vask::SplitCommandLine(vask::ViewerParameters(fileList), isLeadByte);
        FUZZ_CHECK(arguments.size() == 1 && arguments[0] == fileList);
    }

    // Whatever the link names, the server's address splits safely or not at all.
    const std::string uploadUrl = base + "/vask/upload.php";
    vask::fuzz::CheckAddressSplit(uploadUrl, vask::SplitRequestAddress(uploadUrl));
    vask::fuzz::CheckAddressSplit(fileList, vask::SplitRequestAddress(fileList));
    return 0;
}
