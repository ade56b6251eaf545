#include <gtest/gtest.h>

#include <set>

#include "platform/text.h"

namespace vask {
namespace {

TEST(NativeText, AsciiIsTheSameEverywhere) {
    EXPECT_EQ(NativeToUtf8("OK END 123"), "OK END 123");
    EXPECT_EQ(UnicodeToNative(U"OK END 123"), "OK END 123");
    EXPECT_EQ(UnicodeToNative(U""), "");
}

TEST(NativeText, SpanishTextGoesOutAsUtf8) {
    EXPECT_EQ(NativeToUtf8(UnicodeToNative(U"a\u00F1o")), "a\xC3\xB1o");
    EXPECT_EQ(NativeToUtf8(UnicodeToNative(U"\u00C9xito")), "\xC3\x89xito");
}

TEST(NativeText, NoCharactersAreReplaced) {
    const std::string replaced = NativeToUtf8(UnicodeToNative(std::u32string(1, char32_t(0xD800))));
    EXPECT_TRUE(replaced == "\xEF\xBF\xBD" || replaced == "?") << replaced;
}

// A text cut there ends with a whole character, the last one that fits.
TEST(NativeText, CutsFallWhereCharactersStart) {
    const std::u32string unicode = U"a\u00F1o \u20AC \u00C9xito\u00BF";
    const std::string text = UnicodeToNative(unicode);
    std::set<std::size_t> starts;
    for (std::size_t k = 0; k <= unicode.size(); ++k) starts.insert(UnicodeToNative(unicode.substr(0, k)).size());
    for (std::size_t at = 0; at <= text.size() + 2; ++at) {
        const std::size_t expected = *--starts.upper_bound(at);
        EXPECT_EQ(CharacterStartAtOrBefore(text, at), expected) << at;
    }
    // Bytes that start no character of their own are not taken for one.
    EXPECT_EQ(CharacterStartAtOrBefore(std::string(6, '\x80'), 3), 3u);
}

}  // namespace
}  // namespace vask
