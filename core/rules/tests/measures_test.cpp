// The pieces of the text rules that other steps use on their own: markers, units, spacing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rules/correction_markers.h"
#include "core/rules/count_units.h"
#include "core/rules/spacing.h"

namespace murmel {
namespace {

using Markers = std::vector<std::string>;

TEST(CorrectionMarkers, FoundInListOrderOnlyAsWholeEnglishPhrases) {
  const struct {
    const char* text;
    Markers expected;
  } cases[] = {
      {"I meant it", {"i meant"}},
      {"factually", {}},
      {"I MEANT", {"i meant"}},
      {"scratch that, actually", {"actually", "scratch that"}},
      {"sorry2", {}},
      {"2sorry", {}},
      {"我sorry啦", {"sorry"}},          // characters outside ASCII never block a match
      {"imean then i mean", {"i mean"}},  // the first free-standing occurrence counts
      {"i mean... i mean", {"i mean"}},   // once per marker
      {"no, wait", {}},
      {"no wait.", {"no wait"}},
      {"我意思係唔係", {"唔係", "我意思係"}},
      {"不是 i mean", {"不是", "i mean"}},
      {"我嘅意思係", {"我嘅意思係"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(find_correction_markers(c.text), c.expected) << c.text;
}

TEST(CountUnits, OnePerCjkCharacterAndOnePerWord) {
  const struct {
    const char* text;
    std::uint64_t units;
  } cases[] = {
      {"", 0},
      {"don't", 1},
      {"e-mail", 1},
      {"rock'n'roll", 1},
      {"don\u2019t", 2},  // a typographic apostrophe ends the word
      {"3.14", 2},
      {"a_b", 2},
      {"你好 world 2024", 4},
      {"你好world", 3},
      {"こんにちは", 5},
      {"안녕 hi", 3},
      {"café au lait", 3},
      {"\u00AA", 1},        // feminine ordinal: alphabetic, the first character that can count
      {"\u00A9 \u00B2", 1},  // © is a symbol; ² is numeric (No)
      {"\u216B", 1},         // Roman numeral twelve (Nl)
      {"Привет мир", 2},
      {"- ' -", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(count_units(c.text), c.units) << c.text;
}

TEST(ApplySpacing, BetweenCjkAndAsciiLettersOrDigits) {
  const struct {
    Spacing spacing;
    const char* text;
    const char* expected;
  } cases[] = {
      {Spacing::Add, "用iPhone打字", "用 iPhone 打字"},
      {Spacing::Add, "用 iPhone 打字", "用 iPhone 打字"},
      {Spacing::Add, "第3章", "第 3 章"},
      {Spacing::Add, "カメラcamera", "カメラ camera"},
      {Spacing::Add, "用élan", "用élan"},  // é is not an ASCII letter
      {Spacing::Add, "iPhone15", "iPhone15"},
      {Spacing::Remove, "用 iPhone 打字", "用iPhone打字"},
      {Spacing::Remove, "用   iPhone", "用iPhone"},
      {Spacing::Remove, "你 好 hello world", "你 好hello world"},
      {Spacing::Remove, " 用", " 用"},
      {Spacing::Remove, "用 ", "用 "},
      {Spacing::Remove, "用 - iPhone", "用 - iPhone"},
      {Spacing::Remove, "用\u3000iPhone", "用\u3000iPhone"},  // only U+0020 is removed
      {Spacing::Keep, "用iPhone 打字", "用iPhone 打字"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(apply_spacing(c.text, c.spacing), c.expected) << c.text << " " << static_cast<int>(c.spacing);
  }
}

}  // namespace
}  // namespace murmel
