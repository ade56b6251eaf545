/*
 * Checks how the bytes of an HTTP reply become lines of text. Three steps are tested on their own:
 * taking gzip off the body, decoding the bytes to Unicode by the charset in the header, and
 * cutting the text at line breaks. ReplyLines, which decodes and cuts in one pass through a
 * converter given by the caller, is then held to the same results and to a memory limit. A broken
 * stream yields an empty body, while too much output sets tooLarge and keeps nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "http/reply_charset.h"
#include "http/reply_inflate.h"
#include "http/reply_lines.h"
#include "support/compression.h"

namespace vask {
namespace {

using test::GzipHeadThenZlib;
using test::GzipMember;
using test::RawDeflate;
using test::ZlibStream;

// The two addresses differ in extension and letter case. Tests that loop over both require the
// same decoding for either.
const std::string kPage = "http://imgserver/vask/upload.php";
const std::string kAspPage = "http://imgserver/Vask/Upload.ASP";

TEST(ReplyDecompression, PlainGzipMemberIsDecoded) {
    const std::string body = GzipMember("OK\r\n");
    // The other gzip cases depend on this exact head: signature, method 8, no flags, zero time.
    // With another head the body would be taken as received.
    ASSERT_EQ(body.substr(0, 8), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8));
    for (const auto& url : {kPage, kAspPage}) {
        const Decompressed result = DecompressReplyBody(body, url);
        EXPECT_EQ(result.body, "OK\r\n") << url;
        EXPECT_FALSE(result.tooLarge);
    }
}

TEST(ReplyDecompression, ZlibStreamAfterTheGzipHeadIsDecoded) {
    for (const auto& url : {kPage, kAspPage}) {
        EXPECT_EQ(DecompressReplyBody(GzipHeadThenZlib("END"), url).body, "END") << url;
    }
}

TEST(ReplyDecompression, ConcatenatedMembersAreDecodedOneAfterTheOther) {
    const std::string body = GzipMember("O") + GzipMember("K");
    EXPECT_EQ(DecompressReplyBody(body, kPage).body, "OK");
    EXPECT_EQ(DecompressReplyBody(body, kAspPage).body, "OK");
}

TEST(ReplyDecompression, OtherBodiesAreTakenAsReceived) {
    // A nonzero time changes bytes 4 to 7 and a file name changes the flag byte, so both gzip
    // bodies miss the eight-byte head and come back still compressed.
    const std::string withTime = GzipMember("OK", 1700000000);
    const std::string withName = GzipMember("OK", 0, "reply.txt");
    const std::string deflated = RawDeflate("OK");
    const std::string zlib = ZlibStream("OK");
    for (const auto& body : {withTime, withName, deflated, zlib, std::string("OK"), std::string()}) {
        EXPECT_EQ(DecompressReplyBody(body, kPage).body, body);
    }
}

TEST(ReplyDecompression, DamagedStreamsGiveAnEmptyBody) {
    // Byte 20 lies past the ten-byte gzip header, in the compressed data. The last eight bytes are
    // the check value and the length, four each, so size - 6 falls on the third byte of the check
    // value and leaves the data itself intact.
    const std::string gzip = GzipMember(std::string(5000, 'x') + "tail");
    std::string corrupted = gzip;
    corrupted[20] = static_cast<char>(corrupted[20] ^ 0x55);
    std::string badCrc = gzip;
    badCrc[badCrc.size() - 6] = static_cast<char>(badCrc[badCrc.size() - 6] ^ 1);
    const std::string cases[] = {
        gzip.substr(0, gzip.size() / 2),                              // broken off
        corrupted,                                                    // bad data
        badCrc,                                                       // bad check value
        std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8),           // the head alone
        std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00garbage!", 16),  // no stream at all
        GzipHeadThenZlib("OK").substr(0, 12),                         // zlib broken off
    };
    for (const auto& body : cases) {
        EXPECT_EQ(DecompressReplyBody(body, kPage).body, "") << body.size();
        EXPECT_EQ(DecompressReplyBody(body, kAspPage).body, "") << body.size();
    }
}

TEST(ReplyDecompression, AnEmptyStreamGivesAnEmptyBody) {
    EXPECT_EQ(DecompressReplyBody(GzipMember(""), kPage).body, "");
    EXPECT_EQ(DecompressReplyBody(GzipHeadThenZlib(""), kPage).body, "");
}

TEST(ReplyDecompression, DecodedTextAboveTheLimitIsRefused) {
    const std::string bomb = GzipMember(std::string(200000, '\0'));
    EXPECT_LT(bomb.size(), 1000u);
    for (const auto& url : {kPage, kAspPage}) {
        const Decompressed result = DecompressReplyBody(bomb, url, 100000);
        EXPECT_TRUE(result.tooLarge) << url;
        EXPECT_EQ(result.body, "");
    }
    EXPECT_TRUE(DecompressReplyBody(GzipHeadThenZlib(std::string(200000, 'a')), kPage, 100000).tooLarge);
    // The limit is inclusive: 100000 decoded bytes under a limit of 100000 pass whole.
    const Decompressed exact = DecompressReplyBody(GzipMember(std::string(100000, 'a')), kPage, 100000);
    EXPECT_FALSE(exact.tooLarge);
    EXPECT_EQ(exact.body.size(), 100000u);
}

TEST(ReplyCharset, Utf8OnlyInLowerCaseLetters) {
    const std::string body = "a\xC3\xB1o";
    // The search for the charset minds letter case. C3 B1 is one character, U+00F1, under
    // charset=utf-8; with UTF-8 in capitals, or with no charset, each byte becomes the character
    // of the same number, U+00C3 and U+00B1.
    EXPECT_EQ(DecodeReplyCharset("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n", body), U"a\u00F1o");
    EXPECT_EQ(DecodeReplyCharset("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\n", body),
              U"a\u00C3\u00B1o");
    EXPECT_EQ(DecodeReplyCharset("HTTP/1.1 200 OK\r\n", body), U"a\u00C3\u00B1o");
}

TEST(ReplyCharset, Utf8BadSequencesBecomeReplacementCharacters) {
    const std::u32string r = U"\uFFFD";
    EXPECT_EQ(DecodeReplyCharset("charset=utf-8", "O\xFFK"), U"O" + r + U"K");
    EXPECT_EQ(DecodeReplyCharset("charset=utf-8", "O\xC3"), U"O" + r);
    // C0 can't start a sequence and AF can't stand alone, so each gives its own replacement. The
    // encoded surrogate ED A0 80 in the next check gives one replacement for its three bytes.
    EXPECT_EQ(DecodeReplyCharset("charset=utf-8", "\xC0\xAFK"), r + r + U"K");
    EXPECT_EQ(DecodeReplyCharset("charset=utf-8", "\xED\xA0\x80K"), r + U"K");
    EXPECT_EQ(DecodeReplyCharset("charset=utf-8", "\xF0\x9F\x98\x80"), U"\U0001F600");
}

TEST(ReplyCharset, Utf16LittleEndianUpToTheFirstZeroUnit) {
    const std::string header = "Content-Type: text/plain; charset=utf-16\r\n";
    EXPECT_EQ(DecodeReplyCharset(header, std::string("O\0K\0", 4)), U"OK");
    EXPECT_EQ(DecodeReplyCharset(header, std::string("O\0K\0\0\0X\0", 8)), U"OK");
    EXPECT_EQ(DecodeReplyCharset(header, std::string("\xF1\0", 2)), U"\u00F1");
    // Units are read low byte first: 3D D8 is D83D and 00 DE is DE00, a pair for 10000 + (3D <<
    // 10) + 200 = 1F600 in hex. The next check has DC00 without its first half, which becomes one
    // replacement.
    EXPECT_EQ(DecodeReplyCharset(header, std::string("=\xD8\0\xDE", 4)), U"\U0001F600");
    EXPECT_EQ(DecodeReplyCharset(header, std::string("\x00\xDCO\0", 4)), U"\uFFFDO");
    EXPECT_EQ(DecodeReplyCharset(header, std::string("O\0K", 3)), U"O");
}

TEST(ReplyCharset, Utf8WinsOverUtf16) {
    EXPECT_EQ(DecodeReplyCharset("charset=utf-16\r\ncharset=utf-8\r\n", "OK"), U"OK");
}

TEST(ReplyLines, CutAtEveryKindOfBreak) {
    struct Case {
        std::u32string text;
        std::vector<std::u32string> lines;
    };
    // A break ends a line and doesn't open another, so a lone line feed is one empty line. CR LF
    // counts as one break but LF CR as two, which puts an empty line between a and b. A zero
    // character ends the text, even before a break.
    const Case cases[] = {
        {U"OK", {U"OK"}},
        {U"OK\r\n", {U"OK"}},
        {U"OK\n", {U"OK"}},
        {U"OK\r", {U"OK"}},
        {U"\r\nOK", {U"", U"OK"}},
        {U"a\rb\nc\r\nd", {U"a", U"b", U"c", U"d"}},
        {U"a\n\rb", {U"a", U"", U"b"}},
        {U"a\r\n\r\n", {U"a", U""}},
        {U"\n", {U""}},
        {U"", {}},
        {std::u32string(U"OK\0junk\r\nmore", 13), {U"OK"}},
        {std::u32string(U"\0OK", 3), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(CutReplyLines(c.text), c.lines);
}

}  // namespace
}  // namespace vask

namespace vask {
namespace {

// Converts a piece at a time, as the program's own conversions do: every
// character outside ASCII becomes "#" and its number.
std::string Marked(const std::u32string& piece) {
    std::string out;
    for (char32_t c : piece) out += c < 128 ? std::string(1, static_cast<char>(c)) : "#" + std::to_string(c);
    return out;
}

std::vector<std::string> LinesOf(const std::string& header, const std::string& body) {
    const LinesOfReply result = ReplyLines(header, body, &Marked);
    EXPECT_FALSE(result.tooLarge);
    return result.lines;
}

TEST(ReplyLines, DecodedAndCutInOnePass) {
    // Seven units: O, K, CR, LF, 00F1, zero, X. The zero ends the text after the second line, and
    // 00F1 shows as #241 because the converter gets characters already decoded.
    EXPECT_EQ(LinesOf("charset=utf-16", std::string("O\0K\0\r\0\n\0\xF1\0\0\0X\0", 14)),
              (std::vector<std::string>{"OK", "#241"}));
    EXPECT_EQ(LinesOf("charset=utf-8", "a\xC3\xB1o\r\n\r\nEND\n"), (std::vector<std::string>{"a#241o", "", "END"}));
    EXPECT_EQ(LinesOf("", std::string("OK\0END", 6)), std::vector<std::string>{"OK"});
    EXPECT_EQ(LinesOf("", ""), std::vector<std::string>{});
}

TEST(ReplyLines, LongLinesAreConvertedWhole) {
    const std::string body = std::string(10000, 'a') + "\xF1" + std::string(5000, 'b') + "\r\nEND";
    EXPECT_EQ(LinesOf("", body), (std::vector<std::string>{std::string(10000, 'a') + "#241" + std::string(5000, 'b'),
                                                           "END"}));
}

// The lines' memory: each line's string, its heap beyond the inline room, and
// the list that holds them. Replies within the limit keep all their lines;
// past it, none.
TEST(ReplyLines, LinesStayWithinTheirMemoryLimit) {
    const std::size_t limit = 1 << 20;
    struct Case {
        const char* what;
        std::string body;
        bool tooLarge;
    };
    // Empty lines cost their string objects alone. Where a std::string takes 32 bytes, a quarter
    // of 1 MiB is 8192 of them and passes; the whole limit is 32768 and is refused, though that
    // body is just 32 KiB.
    const Case cases[] = {
        {"a few lines", "OK\r\nEND\r\n", false},
        {"one line of half the limit", std::string(limit / 2, 'x'), false},
        {"one line of the whole limit", std::string(limit, 'x'), true},
        {"empty lines of a quarter of the limit", std::string(limit / 4 / sizeof(std::string), '\n'), false},
        {"empty lines of the whole limit", std::string(limit / sizeof(std::string), '\n'), true},
        {"short lines of many times the limit", [] {
             std::string s;
             for (int i = 0; i < 200000; ++i) s += "line\r\n";
             return s;
         }(), true},
    };
    for (const Case& c : cases) {
        const LinesOfReply result = ReplyLines("", c.body, &Marked, limit);
        EXPECT_EQ(result.tooLarge, c.tooLarge) << c.what;
        if (c.tooLarge) {
            EXPECT_TRUE(result.lines.empty()) << c.what;
            continue;
        }
        // Capacity is counted, not size, since spare room takes memory too. A short line kept
        // inline is counted a little high, as its characters lie within the string object.
        std::size_t held = result.lines.capacity() * sizeof(std::string);
        for (const std::string& line : result.lines) held += line.capacity() + 1;
        EXPECT_LE(held, limit + limit / 8) << c.what;
    }
}

}  // namespace
}  // namespace vask
