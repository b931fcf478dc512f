// The two encodings of settings files: what counts as UTF-8, and the Windows
// code page there and back.
#include "platform/settings/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextEncoding, EveryByteOfTheCodePageComesBackAsItWas) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = platform::Windows1252ToUtf8(all);
  EXPECT_TRUE(platform::IsUtf8(utf8));
  EXPECT_EQ(platform::Utf8ToWindows1252(utf8), all);
  EXPECT_EQ(platform::Windows1252ToUtf8("\x80\x9F\xE9\xFF"), "\u20AC\u0178\u00E9\u00FF");
  // What the code page has no byte for.
  for (const char* text : {"\u0100", "\u65E5", "\U0001F600", "\xFF"})
    EXPECT_EQ(platform::Utf8ToWindows1252(text), std::nullopt) << text;
}

TEST(TextEncoding, OnlyWellFormedUtf8IsUtf8) {
  for (const char* good : {"", "plain", "Caf\u00E9", "\u20AC", "\U0010FFFF"})
    EXPECT_TRUE(platform::IsUtf8(good)) << good;
  for (const char* bad : {"Caf\xE9", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82",
                          "\x80"})
    EXPECT_FALSE(platform::IsUtf8(bad)) << bad;
}

}  // namespace
