#include "platform/settings/ini.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

using platform::ini::FindValue;
using platform::ini::SetValue;
using namespace std::string_literals;

namespace {

const std::string kLongLine(100000, 'x');

struct FindCase {
  const char* name;
  std::string text;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindValueTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindValueTest, Finds) {
  const FindCase& c = GetParam();
  EXPECT_EQ(FindValue(c.text, c.section, c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindValueTest,
    testing::Values(
        FindCase{"plain", "[MURAL]\nGFile=a.bmp\n", "MURAL", "GFile", "a.bmp"},
        FindCase{"empty_value", "[MURAL]\nGFile=\n", "MURAL", "GFile", ""},
        FindCase{"case_ignored", "[mural]\ngfile=a\n", "MURAL", "GFILE", "a"},
        FindCase{"blanks_dropped", "  [ MURAL ]  \n\t GFile \t=  a b \t\n", "MURAL", "GFile", "a b"},
        FindCase{"double_quotes", "[MURAL]\nK= \" a \" \n", "MURAL", "K", " a "},
        FindCase{"single_quotes", "[MURAL]\nK='a'\n", "MURAL", "K", "a"},
        FindCase{"one_pair_only", "[MURAL]\nK=\"\"a\"\"\n", "MURAL", "K", "\"a\""},
        FindCase{"mismatched_quotes_kept", "[MURAL]\nK=\"a'\n", "MURAL", "K", "\"a'"},
        FindCase{"lone_quote_kept", "[MURAL]\nK=\"\n", "MURAL", "K", "\""},
        FindCase{"equals_in_value", "[MURAL]\nK=a=b\n", "MURAL", "K", "a=b"},
        FindCase{"crlf", "[MURAL]\r\nK=a\r\nL=b\r\n", "MURAL", "K", "a"},
        FindCase{"no_final_newline", "[MURAL]\nK=a", "MURAL", "K", "a"},
        FindCase{"byte_order_mark", "\xEF\xBB\xBF[MURAL]\nK=a\n", "MURAL", "K", "a"},
        FindCase{"first_key_wins", "[MURAL]\nK=1\nK=2\n", "MURAL", "K", "1"},
        FindCase{"first_section_wins", "[MURAL]\nA=1\n[MURAL]\nK=2\n", "MURAL", "K", std::nullopt},
        FindCase{"other_section", "[MURAL]\nA=1\n[Other]\nK=2\n", "MURAL", "K", std::nullopt},
        FindCase{"before_any_section", "K=1\n[MURAL]\nA=1\n", "MURAL", "K", std::nullopt},
        FindCase{"comment_is_no_key", "[MURAL]\n;K=1\n", "MURAL", "K", std::nullopt},
        FindCase{"missing_section", "[Other]\nK=1\n", "MURAL", "K", std::nullopt},
        FindCase{"empty_text", "", "MURAL", "K", std::nullopt},
        FindCase{"unclosed_header_is_no_header", "[MURAL]\n[Other\nK=1\n", "MURAL", "K", "1"},
        FindCase{"nul_bytes", "[MURAL]\0\nK=a\0b\n"s, "MURAL", "K", "a\0b"s},
        FindCase{"long_line_before", "[MURAL]\n" + kLongLine + "\nK=a\n", "MURAL", "K", "a"},
        FindCase{"long_value", "[MURAL]\nK=" + kLongLine + "\n", "MURAL", "K", kLongLine},
        FindCase{"binary_garbage", "\xff\xfe\x01[\x80]=\r\r\n[MURAL]\n\x7fK=1\nK=\xfe\n", "MURAL", "K",
                 "\xfe"}),
    [](const testing::TestParamInfo<FindCase>& info) { return info.param.name; });

struct SetCase {
  const char* name;
  std::string text;
  const char* key;
  const char* value;
  std::string expected;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class SetValueTest : public testing::TestWithParam<SetCase> {};

TEST_P(SetValueTest, Sets) {
  const SetCase& c = GetParam();
  std::string result = SetValue(c.text, "MURAL", c.key, c.value);
  EXPECT_EQ(result, c.expected);
  std::string cut = std::string(c.value).substr(0, std::string(c.value).find_first_of("\r\n"));
  EXPECT_EQ(FindValue(result, "MURAL", c.key), cut);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetValueTest,
    testing::Values(
        SetCase{"new_file", "", "GFile", "a.bmp", "[MURAL]\nGFile=a.bmp\n"},
        SetCase{"empty_value", "", "GFile", "", "[MURAL]\nGFile=\n"},
        SetCase{"replace_in_place", "; top\n[MURAL]\nA=1\n gfile = 'old' \nB=2\n", "GFile", "new",
                "; top\n[MURAL]\nA=1\nGFile=new\nB=2\n"},
        SetCase{"replace_keeps_crlf", "[MURAL]\r\nK=1\r\nL=2\n", "K", "9", "[MURAL]\r\nK=9\r\nL=2\n"},
        SetCase{"replace_last_line_without_newline", "[MURAL]\nK=1", "K", "2", "[MURAL]\nK=2"},
        SetCase{"new_key_after_last_key_line", "[MURAL]\nA=1\n\n; note\n[Other]\nK=2\n", "K", "3",
                "[MURAL]\nA=1\nK=3\n\n; note\n[Other]\nK=2\n"},
        SetCase{"new_key_in_empty_section", "[MURAL]\n\n[Other]\n", "K", "3", "[MURAL]\nK=3\n\n[Other]\n"},
        SetCase{"new_key_after_line_without_newline", "[MURAL]\nA=1", "K", "3", "[MURAL]\nA=1\nK=3"},
        SetCase{"new_key_uses_crlf", "[MURAL]\r\nA=1\r\n", "K", "3", "[MURAL]\r\nA=1\r\nK=3\r\n"},
        SetCase{"new_key_goes_to_first_section", "[MURAL]\nA=1\n[mural]\nK=2\n", "K", "3",
                "[MURAL]\nA=1\nK=3\n[mural]\nK=2\n"},
        SetCase{"new_section_at_end", "[Other]\nK=1\n", "K", "2", "[Other]\nK=1\n[MURAL]\nK=2\n"},
        SetCase{"new_section_after_missing_newline", "[Other]\r\nK=1", "K", "2",
                "[Other]\r\nK=1\r\n[MURAL]\r\nK=2\r\n"},
        SetCase{"byte_order_mark_kept", "\xEF\xBB\xBF", "K", "2", "\xEF\xBB\xBF[MURAL]\nK=2\n"},
        SetCase{"byte_order_mark_before_section", "\xEF\xBB\xBF[MURAL]\nK=1\n", "K", "2",
                "\xEF\xBB\xBF[MURAL]\nK=2\n"},
        SetCase{"line_break_in_value_cut", "", "K", "one\r\ntwo", "[MURAL]\nK=one\n"}),
    [](const testing::TestParamInfo<SetCase>& info) { return info.param.name; });

// A file brought over from elsewhere, full of what a settings file should not
// hold: a save changes the lines of its keys and nothing else.
TEST(IniBadInputTest, SaveTouchesOnlyItsKeysLines) {
  const std::string garbage = "\xEF\xBB\xBF\xff\xfe\0\x01=\r\r\n"s;
  const std::string original = garbage + "[mural]\r\n" + "gfile = 'old'\r\n" + kLongLine + "\r\n" +
                               "[Other]\r\nGFile=keep\r\n" + "[MURAL]\r\nPwdCurrent=dup";
  std::string text = SetValue(original, "MURAL", "GFile", "new");
  text = SetValue(text, "MURAL", "PwdCurrent", "pw");
  EXPECT_EQ(text, garbage + "[mural]\r\n" + "GFile=new\r\nPwdCurrent=pw\r\n" + kLongLine + "\r\n" +
                      "[Other]\r\nGFile=keep\r\n" + "[MURAL]\r\nPwdCurrent=dup");
  EXPECT_EQ(FindValue(text, "MURAL", "PwdCurrent"), "pw");
  EXPECT_EQ(FindValue(text, "Other", "GFile"), "keep");
}

// Random bytes, weighted towards the ones the parser cares about: whatever
// the text, a value set can be found again, and the text around it survives.
TEST(IniBadInputTest, RandomTextRoundTrips) {
  const std::string alphabet = "[]=; \t\r\n\"'\0\xff\xEF\xBB\xBFMURALKmural"s;
  std::mt19937 random(12345);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    int length = static_cast<int>(random() % 80);
    for (int i = 0; i < length; ++i)
      text += (random() % 4 == 0) ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    std::string result = SetValue(text, "MURAL", "K", "value");
    ASSERT_EQ(FindValue(result, "MURAL", "K"), "value") << testing::PrintToString(text);
    ASSERT_EQ(SetValue(result, "MURAL", "K", "value"), result) << testing::PrintToString(text);
    ASSERT_LE(result.size(), text.size() + std::string("\r\n[MURAL]\r\nK=value\r\n").size());
  }
}

}  // namespace
