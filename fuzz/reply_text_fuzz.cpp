// A server's reply body as the client decodes it: decompression, charset and
// lines, with the limits scaled down so that a bomb is met in every run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "http/reply_charset.h"
#include "http/reply_inflate.h"
#include "http/reply_lines.h"
#include "platform/text.h"

namespace {

// Small enough that an input of a few KiB inflates past it, and that a reply
// of many lines stays quick to check under the sanitizers.
constexpr std::size_t kBodyLimit = 64u * 1024u;
constexpr std::size_t kLinesLimit = kBodyLimit;

// The memory the lines hold, counted as the client counts it.
std::size_t HeldBy(const std::vector<std::string>& lines) {
    const std::size_t inlineRoom = std::string().capacity();
    std::size_t held = lines.capacity() * sizeof(std::string);
    for (const std::string& line : lines) held += line.capacity() > inlineRoom ? line.capacity() + 1 : 0;
    return held;
}

}  // namespace

// The first byte chooses the header block (bits 0-1: no charset, utf-8,
// utf-16, both) and the address (bit 2: an .asp page); the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kHeaders[] = {
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n",
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n",
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-16\r\n",
        "HTTP/1.1 200 OK\r\nX-A: charset=utf-16\r\nContent-Type: text/plain; charset=utf-8\r\n",
    };
    const std::string header = kHeaders[data[0] & 3];
    const std::string url = (data[0] & 4) ? "http://imgserver/vask/upload.asp" : "http://imgserver/vask/upload.php";
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);

    const vask::Decompressed decoded = vask::DecompressReplyBody(body, url, kBodyLimit);
    FUZZ_CHECK(decoded.body.size() <= kBodyLimit);
    if (decoded.tooLarge) FUZZ_CHECK(decoded.body.empty());
    const bool plainGzipHead = body.size() >= 8 && body.compare(0, 8, std::string("\x1f\x8b\x08\0\0\0\0\0", 8)) == 0;
    if (!plainGzipHead) FUZZ_CHECK(!decoded.tooLarge && decoded.body == body);
    if (decoded.tooLarge) return 0;

    const vask::LinesOfReply lines = vask::ReplyLines(header, decoded.body, &vask::UnicodeToNative, kLinesLimit);
    if (lines.tooLarge) {
        FUZZ_CHECK(lines.lines.empty());
        return 0;
    }
    FUZZ_CHECK(HeldBy(lines.lines) <= kLinesLimit);
    for (const std::string& line : lines.lines) FUZZ_CHECK(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);

    // The same lines as decoding the whole text first and cutting it then.
    const std::vector<std::u32string> reference =
        vask::CutReplyLines(vask::DecodeReplyCharset(header, decoded.body));
    FUZZ_CHECK(reference.size() == lines.lines.size());
    for (std::size_t i = 0; i < reference.size(); ++i) FUZZ_CHECK(vask::UnicodeToNative(reference[i]) == lines.lines[i]);
    return 0;
}
