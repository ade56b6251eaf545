/*
 * Checks that text survives the trip from Unicode through the platform's native encoding to UTF-8,
 * whichever native encoding that is.
 */
#include <gtest/gtest.h>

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
    // D800 is half a surrogate pair and no character by itself; the platform may put U+FFFD or a
    // question mark for it.
    const std::string replaced = NativeToUtf8(UnicodeToNative(std::u32string(1, char32_t(0xD800))));
    EXPECT_TRUE(replaced == "\xEF\xBF\xBD" || replaced == "?") << replaced;
}

}  // namespace
}  // namespace vask
