/*
 * Checks respelling, the decision whether text reaches the Chinese converter, and the
 * OpenCC-backed converter itself. Tests of that decision pass in a RecordingConverter, which needs
 * no dictionaries and shows what it was given. The conversion tests load real OpenCC
 * configurations and compare with fixed texts or with OpenCC's own result for the whole text. The
 * last tests cover when a converter is built, what a failed load gives and first use from several
 * threads.
 */
#include "core/spelling/spelling.h"

#include <gtest/gtest.h>

#include <Config.hpp>
#include <Converter.hpp>
#include <ConversionChain.hpp>
#include <Conversion.hpp>
#include <Dict.hpp>
#include <Lexicon.hpp>
#include <MaxMatchSegmentation.hpp>
#include <SimpleConverter.hpp>

#include <algorithm>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/spelling/chinese_script.h"
#include "core/spelling/respell.h"
#include "core/spelling/spelling_pairs.h"

namespace murmel {
namespace {

struct SpellCase {
  const char* in;
  EnglishSpelling spelling;
  const char* out;
};

TEST(Spelling, RespellsWordsKeepingTheirCapitals) {
  // Capitals past the first letter survive only when the whole word is in capitals, so "cOLOR"
  // gives "colour" and "CoLoR" gives "Colour". "colorful" is one run of letters that is not in the
  // table, and stays although it begins with "color".
  const SpellCase cases[] = {
      {"My favorite color", EnglishSpelling::Gb, "My favourite colour"},
      {"COLOR", EnglishSpelling::Gb, "COLOUR"},
      {"Color", EnglishSpelling::Gb, "Colour"},
      {"cOLOR", EnglishSpelling::Gb, "colour"},
      {"CoLoR", EnglishSpelling::Gb, "Colour"},
      {"MoM", EnglishSpelling::Gb, "Mum"},
      {"MOM", EnglishSpelling::Gb, "MUM"},
      {"colorful", EnglishSpelling::Gb, "colorful"},
      {"organise the centre", EnglishSpelling::Us, "organize the center"},
      {"Mum", EnglishSpelling::Us, "Mom"},
      {"MUM", EnglishSpelling::Us, "MOM"},
      // Word ends: digits, apostrophes, hyphens and non-ASCII letters split words.
      {"color's", EnglishSpelling::Gb, "colour's"},
      {"color2", EnglishSpelling::Gb, "colour2"},
      {"gray-green", EnglishSpelling::Gb, "grey-green"},
      // A non-ASCII letter ends the word even inside what a reader sees as one word.
      {"colorés", EnglishSpelling::Gb, "colourés"},
      {"écolor", EnglishSpelling::Gb, "écolour"},
      {"用color打字", EnglishSpelling::Gb, "用colour打字"},
      // Each spelling leaves its own forms alone.
      {"colour", EnglishSpelling::Gb, "colour"},
      {"color", EnglishSpelling::Us, "color"},
      {"catalog and dialog", EnglishSpelling::Gb, "catalogue and dialogue"},
      {"catalogue", EnglishSpelling::Us, "catalog"},
      {"", EnglishSpelling::Gb, ""},
      {"color", EnglishSpelling::None, "color"},
  };
  for (const SpellCase& c : cases) {
    // With variant None no script conversion takes place, even in the row that holds Han
    // characters.
    EXPECT_EQ(convert_script_and_spelling(c.in, ChineseVariant::None, c.spelling), c.out) << c.in;
  }
}

TEST(Spelling, EveryPairConvertsBothWays) {
  for (const SpellingPair& p : SPELLING_PAIRS) {
    EXPECT_EQ(respell_word(p.american, EnglishSpelling::Gb), p.british);
    EXPECT_EQ(respell_word(p.british, EnglishSpelling::Us), p.american);
    // A form already in the wanted spelling must stay. This also fails if a word is British in one
    // row and American in another, since it would then be converted again.
    EXPECT_EQ(respell_word(p.british, EnglishSpelling::Gb), p.british);
    EXPECT_EQ(respell_word(p.american, EnglishSpelling::Us), p.american);
  }
}

// Records what reaches the converter.
class RecordingConverter final : public ChineseConverter {
 public:
  // The brackets show in the result that the text passed through here: "软件" comes back as "[软件]".
  std::string convert(std::string_view text, ChineseVariant variant) const override {
    std::lock_guard lock(mutex);
    calls.emplace_back(text, variant);
    return "[" + std::string(text) + "]";
  }
  // Both fields are mutable because convert is const in the interface yet has to record its calls.
  mutable std::mutex mutex;
  mutable std::vector<std::pair<std::string, ChineseVariant>> calls;
};

TEST(ChineseScript, OnlyTextWithHanCharactersIsConverted) {
  struct Case {
    const char* in;
    bool converted;
  };
  const Case cases[] = {
      {"OK", false},
      {"", false},
      {"ひらがな カタカナ", false},  // kana alone
      {"안녕하세요", false},          // Hangul alone
      {"café ½ – —", false},
      {"这个软件", true},
      {"OK 好", true},
      {"すし寿司", true},
      {"\xF0\xA0\x80\x80", true},  // U+20000, extension B
      {"\xEF\xA4\x80", true},      // U+F900, compatibility ideograph
  };
  for (const Case& c : cases) {
    // A new recorder for each row, so that its calls come from this row alone.
    RecordingConverter rec;
    const std::string out = convert_script_and_spelling(c.in, ChineseVariant::Hk, EnglishSpelling::None, rec);
    if (c.converted) {
      // ASSERT ends the test here when nothing was recorded; calls[0] below would otherwise read
      // from an empty vector.
      ASSERT_EQ(rec.calls.size(), 1u) << c.in;
      EXPECT_EQ(rec.calls[0].first, c.in);
      EXPECT_EQ(rec.calls[0].second, ChineseVariant::Hk);
      EXPECT_EQ(out, "[" + std::string(c.in) + "]");
    } else {
      EXPECT_TRUE(rec.calls.empty()) << c.in;
      EXPECT_EQ(out, c.in);
    }
  }
}

// The pinned converter converts the runs between ASCII characters one by one. That gives the
// bytes of one whole conversion only while no key or value of the pinned configurations'
// dictionaries holds an ASCII byte; a change of OpenCC's data that breaks this fails here.
TEST(ChineseScript, PinnedDictionariesHoldNoAsciiBytes) {
  for (ChineseVariant variant : {ChineseVariant::Hk, ChineseVariant::Tw, ChineseVariant::Cn}) {
    opencc::Config config;
    const opencc::ConverterPtr converter =
        config.NewFromFile(std::string(OpenccChineseConverter::config_name(variant)));
    std::vector<opencc::DictPtr> dicts;
    const auto segmentation = std::dynamic_pointer_cast<opencc::MaxMatchSegmentation>(converter->GetSegmentation());
    // The cast gives null for any other kind of segmentation, and the next line dereferences it.
    ASSERT_NE(segmentation, nullptr);
    dicts.push_back(segmentation->GetDict());
    // Text passes through the segmentation's dictionary and then through each conversion in the
    // chain, so all of their dictionaries are gathered.
    for (const auto& conversion : converter->GetConversionChain()->GetConversions()) dicts.push_back(conversion->GetDict());
    std::size_t entries = 0;
    for (const auto& dict : dicts) {
      const opencc::LexiconPtr lexicon = dict->GetLexicon();
      for (const auto& entry : *lexicon) {
        ++entries;
        std::vector<std::string> texts = entry->Values();
        texts.push_back(entry->Key());
        for (const std::string& text : texts) {
          // char may be signed: without the cast a byte such as 0xE4 would be negative, count as
          // below 0x80 and fail the check.
          ASSERT_TRUE(std::none_of(text.begin(), text.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
              << OpenccChineseConverter::config_name(variant) << ": " << text;
        }
      }
    }
    // Without a minimum count, empty dictionaries would pass, as the loops above would have
    // checked nothing.
    EXPECT_GT(entries, 1000u) << OpenccChineseConverter::config_name(variant);
  }
}

// Mixed texts (English words, digits, spaces and punctuation between Chinese of both scripts,
// full-width punctuation, kana) convert to exactly what OpenCC gives for the whole text at once.
TEST(ChineseScript, PinnedConversionMatchesOneWholeConversion) {
  const std::vector<std::string> pieces = {"我哋今日去咗开会", " ", "讨论那个新软件", ". ", "用", "iPhone", "打字好方便",
                                           "! ", "嗯，这个项目需要更多时间。", "3.14", "项目", "発表", "ひらがな", "a",
                                           "台湾", "臺灣", "後來", "后来", "头发", "頭髮", "\n", "云", "雲"};
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 rng(9);
  // One converter serves all variants and rounds, so conversions after the first also run on a
  // converter that is already built.
  const OpenccChineseConverter ours;
  for (ChineseVariant variant : {ChineseVariant::Hk, ChineseVariant::Tw, ChineseVariant::Cn}) {
    const opencc::SimpleConverter whole(std::string(OpenccChineseConverter::config_name(variant)));
    for (int round = 0; round < 200; ++round) {
      std::string text;
      // Pieces are joined without a separator, so two Chinese ones can meet and form a longer run,
      // in which OpenCC may match across the seam.
      for (int i = 0; i < 10; ++i) text += pieces[rng() % pieces.size()];
      ASSERT_EQ(ours.convert(text, variant), whole.Convert(text)) << text;
    }
  }
}

TEST(ChineseScript, NoVariantNoSpellingLeavesTheTextAlone) {
  RecordingConverter rec;
  EXPECT_EQ(convert_script_and_spelling("这个 color", ChineseVariant::None, EnglishSpelling::None, rec), "这个 color");
  EXPECT_TRUE(rec.calls.empty());
}

TEST(ChineseScript, ScriptFirstThenSpelling) {
  RecordingConverter rec;
  // The brackets enclose "colour" too, because the converter receives the whole text and not just
  // its Han characters. They are not letters, so respelling still sees "color" as a word.
  EXPECT_EQ(convert_script_and_spelling("软件 color", ChineseVariant::Tw, EnglishSpelling::Gb, rec), "[软件 colour]");
}

struct ScriptCase {
  const char* in;
  ChineseVariant variant;
  const char* out;
};

// Through OpenCC's dictionaries. Taiwan converts characters only ("s2tw"): 軟件 stays 軟件,
// where the phrase conversion would give the Taiwanese word 軟體.
TEST(ChineseScript, ConvertsToEachVariantsScript) {
  // 台湾的里面 tells the two Traditional variants apart: Hk gives 台 and 裏 where Tw gives 臺 and 裡.
  const ScriptCase cases[] = {
      {"这个软件", ChineseVariant::Hk, "這個軟件"},
      {"这个软件", ChineseVariant::Tw, "這個軟件"},
      {"這個軟件", ChineseVariant::Cn, "这个软件"},
      {"台湾的里面", ChineseVariant::Hk, "台灣的裏面"},
      {"台湾的里面", ChineseVariant::Tw, "臺灣的裡面"},
      {"我哋去咗", ChineseVariant::Hk, "我哋去咗"},  // already Traditional Cantonese
      {"预热 OK, color", ChineseVariant::Hk, "預熱 OK, color"},
  };
  for (const ScriptCase& c : cases) {
    // The overload without a converter argument is used here, so these rows run through the shared
    // converter.
    EXPECT_EQ(convert_script_and_spelling(c.in, c.variant, EnglishSpelling::None), c.out) << c.in;
  }
}

TEST(ChineseScript, EachConverterIsBuiltOnFirstUseAndKept) {
  // A local object, since other tests may already have used the shared one and is_built would then
  // be true from the start.
  OpenccChineseConverter converter;
  EXPECT_FALSE(converter.is_built(ChineseVariant::Hk));
  EXPECT_FALSE(converter.is_built(ChineseVariant::Tw));
  EXPECT_EQ(converter.convert("软件", ChineseVariant::Tw), "軟件");
  EXPECT_TRUE(converter.is_built(ChineseVariant::Tw));
  // Building Tw must not build the others: each variant has its own converter.
  EXPECT_FALSE(converter.is_built(ChineseVariant::Hk));
  EXPECT_FALSE(converter.is_built(ChineseVariant::Cn));
  EXPECT_EQ(converter.convert("软件", ChineseVariant::None), "软件");
}

TEST(ChineseScript, MissingDictionariesLeaveTheTextUnchanged) {
  // The first name belongs to Hk and the second to Tw, as the checks below show; only the latter
  // can be loaded.
  const OpenccChineseConverter converter({"no-such-config.json", "s2tw.json", "no-such-config.json"});
  EXPECT_EQ(converter.convert("这个软件", ChineseVariant::Hk), "这个软件");
  // A failed load counts as built. The repeated call below must again return the input, and the
  // failure must not affect Tw.
  EXPECT_TRUE(converter.is_built(ChineseVariant::Hk));
  EXPECT_EQ(converter.convert("这个软件", ChineseVariant::Hk), "这个软件");
  EXPECT_EQ(converter.convert("这个软件", ChineseVariant::Tw), "這個軟件");
}

TEST(ChineseScript, ConcurrentFirstUsesShareOneConverter) {
  OpenccChineseConverter converter;
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    // i is captured by value because the loop goes on changing it while the threads run. Each
    // thread writes only its own element of results, so the vector needs no lock.
    threads.emplace_back([&, i] {
      // Even threads use Hk and odd ones Cn, four each, so both converters face competing first
      // uses. Each input is in the opposite script, so text left unconverted would fail below.
      const ChineseVariant v = i % 2 == 0 ? ChineseVariant::Hk : ChineseVariant::Cn;
      for (int k = 0; k < 20; ++k) results[i] = converter.convert(v == ChineseVariant::Hk ? "这个软件" : "這個軟件", v);
    });
  }
  // All threads must have ended before results is read.
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i], i % 2 == 0 ? "這個軟件" : "这个软件");
  }
}

}  // namespace
}  // namespace murmel
