#include <gtest/gtest.h>

#include <string>

#include "http/reply_text.h"
#include "support/compression.h"

namespace vask {
namespace {

using test::GzipHeadThenZlib;
using test::GzipMember;
using test::RawDeflate;
using test::ZlibStream;

const std::string kPage = "http://imgserver/vask/upload.php";
const std::string kAspPage = "http://imgserver/Vask/Upload.ASP";

TEST(ReplyDecompression, PlainGzipMemberIsDecoded) {
    const std::string body = GzipMember("OK\r\n");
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
    const std::string withTime = GzipMember("OK", 1700000000);
    const std::string withName = GzipMember("OK", 0, "reply.txt");
    const std::string deflated = RawDeflate("OK");
    const std::string zlib = ZlibStream("OK");
    for (const auto& body : {withTime, withName, deflated, zlib, std::string("OK"), std::string()}) {
        EXPECT_EQ(DecompressReplyBody(body, kPage).body, body);
    }
}

TEST(ReplyDecompression, DamagedStreamsGiveAnEmptyBody) {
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
    const Decompressed exact = DecompressReplyBody(GzipMember(std::string(100000, 'a')), kPage, 100000);
    EXPECT_FALSE(exact.tooLarge);
    EXPECT_EQ(exact.body.size(), 100000u);
}

TEST(ReplyCharset, Utf8OnlyInLowerCaseLetters) {
    const std::string body = "a\xC3\xB1o";
    EXPECT_EQ(DecodeReplyCharset("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n", body), U"a\u00F1o");
    EXPECT_EQ(DecodeReplyCharset("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\n", body),
              U"a\u00C3\u00B1o");
    EXPECT_EQ(DecodeReplyCharset("HTTP/1.1 200 OK\r\n", body), U"a\u00C3\u00B1o");
}

TEST(ReplyCharset, Utf8BadSequencesBecomeReplacementCharacters) {
    const std::u32string r = U"\uFFFD";
    EXPECT_EQ(DecodeReplyCharset("charset=utf-8", "O\xFFK"), U"O" + r + U"K");
    EXPECT_EQ(DecodeReplyCharset("charset=utf-8", "O\xC3"), U"O" + r);
    EXPECT_EQ(DecodeReplyCharset("charset=utf-8", "\xC0\xAFK"), r + r + U"K");
    EXPECT_EQ(DecodeReplyCharset("charset=utf-8", "\xED\xA0\x80K"), r + U"K");
    EXPECT_EQ(DecodeReplyCharset("charset=utf-8", "\xF0\x9F\x98\x80"), U"\U0001F600");
}

TEST(ReplyCharset, Utf16LittleEndianUpToTheFirstZeroUnit) {
    const std::string header = "Content-Type: text/plain; charset=utf-16\r\n";
    EXPECT_EQ(DecodeReplyCharset(header, std::string("O\0K\0", 4)), U"OK");
    EXPECT_EQ(DecodeReplyCharset(header, std::string("O\0K\0\0\0X\0", 8)), U"OK");
    EXPECT_EQ(DecodeReplyCharset(header, std::string("\xF1\0", 2)), U"\u00F1");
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

std::string Marked(const std::u32string& line) {
    std::string out = "[";
    for (char32_t c : line) out += c < 128 ? std::string(1, static_cast<char>(c)) : "#" + std::to_string(c);
    return out + "]";
}

TEST(ReplyLines, DecodedAndCutInOnePass) {
    EXPECT_EQ(ReplyLines("charset=utf-16", std::string("O\0K\0\r\0\n\0\xF1\0\0\0X\0", 14), &Marked),
              (std::vector<std::string>{"[OK]", "[#241]"}));
    EXPECT_EQ(ReplyLines("charset=utf-8", "a\xC3\xB1o\r\n\r\nEND\n", &Marked),
              (std::vector<std::string>{"[a#241o]", "[]", "[END]"}));
    EXPECT_EQ(ReplyLines("", std::string("OK\0END", 6), &Marked), std::vector<std::string>{"[OK]"});
    EXPECT_EQ(ReplyLines("", "", &Marked), std::vector<std::string>{});
}

}  // namespace
}  // namespace vask
