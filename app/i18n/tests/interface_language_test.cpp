/*
 * Tests the path from language byte to shown text, along with the key table, the start-up
 * localizer and the stop on a broken catalog. A tagging converter is used where only the path
 * matters, and the real OpenCC one where the characters matter. The process-wide catalog and its
 * key table outlive each test, so the test of the table's size compares before with after. Tests
 * that install a process-wide localizer do it through a scope object that puts an English one
 * back.
 */
#include "app/i18n/interface_language.h"
#include "app/i18n/hong_kong_catalog.h"
#include "app/i18n/key_table.h"

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "framework/locale/global.h"

namespace murmel_app::i18n {
namespace {

using vesk_locale::MessageArg;
using vesk_locale::MessageRequest;

// Marks a text with the variant it was converted to, so a test sees whether and how it was.
class TaggingConverter final : public ScriptConverter {
 public:
  // The text 完成 comes back as "[tw]完成" for Taiwan; a result without a tag did not go through this
  // converter.
  std::string convert(std::string_view text, ScriptVariant variant) const override {
    return fmt::format("[{}]{}", variant == ScriptVariant::Taiwan ? "tw" : "cn", text);
  }
};

// Installs a process-wide Localizer for the test and puts the English one back afterwards.
class GlobalLocale {
 public:
  explicit GlobalLocale(murmel::InterfaceLanguage language) { install_interface_localizer(language); }
  ~GlobalLocale() { vesk_locale::install_localizer(std::make_shared<vesk_locale::Localizer>("en")); }
};

TEST(LocalizeUiText, FollowsTheLanguageByte) {
  // The Chinese process-wide locale must not matter: bytes 0 and 1 still give English below.
  const GlobalLocale chinese(murmel::InterfaceLanguage::ZhHk);
  const TaggingConverter converter;
  struct Case {
    std::uint8_t language;
    std::string_view text;
    std::string expected;
  };
  // 5 is the first byte past the Chinese range and 255 the largest a byte holds; both must fall
  // back to English. The last three rows carry no tag, because an unknown text returns before the
  // conversion.
  const Case cases[] = {
      {0, "Copy last result", "Copy last result"},
      {1, "Copy last result", "Copy last result"},
      {5, "Copy last result", "Copy last result"},
      {255, "Copy last result", "Copy last result"},
      {2, "Copy last result", "複製上一個結果"},
      {3, "Copy last result", "[tw]複製上一個結果"},
      {4, "Copy last result", "[cn]複製上一個結果"},
      {2, "Not a text of this program", "Not a text of this program"},
      {3, "Not a text of this program", "Not a text of this program"},
      {4, "Not a text of this program", "Not a text of this program"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(localize_ui_text(c.language, c.text, converter), c.expected)
        << "language " << int(c.language) << ", " << c.text;
  }
}

TEST(LocalizeUiText, ConvertsToTaiwanAndSimplifiedScript) {
  // These characters are the same in Hong Kong and Taiwan, so only the Simplified result below
  // differs.
  EXPECT_EQ(localize_ui_text(3, "Copy last result"), "複製上一個結果");
  EXPECT_EQ(localize_ui_text(4, "Copy last result"), "复制上一个结果");
  // Latin letters, digits, blanks and punctuation of a catalog text stay as they are.
  EXPECT_EQ(localize_ui_text(3, "Tidy up with AI"), "用 AI 整理");
  // The braces must survive both conversion steps, or the number could no longer be filled in.
  EXPECT_EQ(localize_ui_text(3, "{n} min ago"), "{n} 分鐘前");
  EXPECT_EQ(localize_ui_text(3, "Settings…"), "設定…");
}

TEST(ScriptConverter, StartsFromHongKongForms) {
  const auto& converter = interface_script_converter();
  EXPECT_EQ(converter.convert("衞生", ScriptVariant::Taiwan), "衛生");
  EXPECT_EQ(converter.convert("衞生", ScriptVariant::Simplified), "卫生");
  // The cleanup's Taiwan conversion does not know the Hong Kong form.
  const murmel::OpenccChineseConverter cleanup;
  EXPECT_EQ(cleanup.convert("衞生", murmel::ChineseVariant::Tw), "衞生");
  EXPECT_EQ(converter.convert("AI 2 分鐘, ok!", ScriptVariant::Taiwan), "AI 2 分鐘, ok!");
}

TEST(ScriptConverter, WithoutOpenccDataGivesTheTextBack) {
  // The second slot serves Tw and the third Cn, so the call below needs the absent hk2t.json.
  const murmel::OpenccChineseConverter missing({"", "/nonexistent/hk2t.json", "/nonexistent/hk2s.json"});
  EXPECT_EQ(missing.convert("衞生", murmel::ChineseVariant::Tw), "衞生");
}

TEST(CatalogLookup, AnEntryEqualToItsKeyCountsAsAbsent) {
  const HongKongCatalog catalog(R"({"locale": "zh-Hant-HK", "source_locale": "en",
      "messages": {"Murmel": {"text": "Murmel"}, "Done": {"text": "完成"}}})");
  const TaggingConverter converter;
  EXPECT_TRUE(catalog.has_key("Murmel"));
  EXPECT_EQ(catalog.lookup("Murmel"), std::nullopt);
  EXPECT_EQ(localize_ui_text(2, "Murmel", catalog, converter), "Murmel");
  EXPECT_EQ(localize_ui_text(3, "Murmel", catalog, converter), "Murmel");
  EXPECT_EQ(localize_ui_text(3, "Done", catalog, converter), "[tw]完成");
}

TEST(CatalogLookup, UncataloguedTextsAreNeitherKeptNorCached) {
  // Builds the catalog and stores one key first, so that neither can change the count taken next.
  ASSERT_TRUE(catalog_lookup("Ready"));
  const auto before = key_table_size();
  for (int i = 0; i < 10'000; ++i) {
    const auto text = fmt::format("microphone {} stopped: device busy", i);
    // Byte 2 makes the lookup consult the catalog; byte 0 would return the text before reaching
    // it.
    EXPECT_EQ(localize_ui_text(2, text), text);
    EXPECT_EQ(hong_kong_localizer().cached_source(text), nullptr);
  }
  EXPECT_EQ(key_table_size(), before);
}

// Both threads start together and ask for the same text that neither table has yet.
TEST(KeyTable, TwoThreadsStoreANewTextOnce) {
  KeyTable table;
  std::atomic<int> ready{0};
  std::array<const std::string*, 2> copies{};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    // i is captured by value, since the loop changes it while the threads run; the locals held by
    // reference outlive the threads through the joins below.
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < 2) std::this_thread::yield();
      copies[i] = &table.intern("Waiting");
    });
  }
  for (auto& thread : threads) thread.join();
  // Compares addresses, not contents: both calls must return the one stored copy.
  EXPECT_EQ(copies[0], copies[1]);
  EXPECT_EQ(*copies[0], "Waiting");
  EXPECT_EQ(table.size(), 1u);
}

TEST(CatalogLookup, AnswersTheSameOnSeveralThreads) {
  std::atomic<int> ready{0};
  std::array<std::optional<std::string>, 4> results;
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < 4) std::this_thread::yield();
      // Run on its own, this test also makes the four threads race to build the shared catalog on
      // first use.
      results[i] = catalog_lookup("Hold to talk");
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, "按住説話");
}

TEST(TranslateUiMessage, FormatsInEachLanguage) {
  const auto message = MessageRequest::message("{$count} texts from {$device}",
                                               {MessageArg::integer("count", 3), MessageArg::text("device", "USB")});
  EXPECT_EQ(translate_ui_message(0, message), "3 texts from USB");
  // A message the catalog lacks comes back as its formatted source in every language.
  EXPECT_EQ(translate_ui_message(2, message), "3 texts from USB");
  // Simplified: "Murmel" and Latin text have no Simplified form and come back unchanged.
  EXPECT_EQ(translate_ui_message(4, MessageRequest::message("Edit")), "编辑");
  EXPECT_EQ(translate_ui_message(4, MessageRequest::message("Tidy up with AI")), "用 AI 整理");
  EXPECT_EQ(translate_ui_message(4, MessageRequest::message("Murmel")), "Murmel");
  EXPECT_EQ(translate_ui_message(2, MessageRequest::message("Edit")), "編輯");
  EXPECT_EQ(translate_ui_message(1, MessageRequest::message("Edit")), "Edit");
}

TEST(InstallInterfaceLocalizer, OnlyTheSettingsDecide) {
  struct Case {
    murmel::InterfaceLanguage language;
    std::string_view locale;
  };
  // The three Chinese languages share one locale, as Taiwan and Simplified are converted after the
  // lookup.
  const Case cases[] = {{murmel::InterfaceLanguage::EnGb, "en"},
                        {murmel::InterfaceLanguage::EnUs, "en"},
                        {murmel::InterfaceLanguage::ZhHk, "zh-Hant-HK"},
                        {murmel::InterfaceLanguage::ZhTw, "zh-Hant-HK"},
                        {murmel::InterfaceLanguage::ZhCn, "zh-Hant-HK"}};
  for (const auto& c : cases) {
    // Destroyed at the end of each round, which puts an English localizer back before the next
    // install.
    const GlobalLocale installed(c.language);
    EXPECT_EQ(vesk_locale::global_localizer()->locale(), c.locale);
    EXPECT_TRUE(vesk_locale::global_localizer()->has_catalog("zh-Hant-HK"));
  }
}

TEST(LoadCatalogsDeathTest, ABrokenCatalogStopsTheProgram) {
  // EXPECT_DEATH runs the call in a child process, so the stop does not end the test run. The 3
  // where a string belongs breaks the shape, and .* leaves the parser's own detail open.
  EXPECT_DEATH(load_catalogs_from(R"({"locale": "zh-Hant-HK", "messages": {"Done": {"text": 3}}})"),
               "the embedded i18n catalogs are invalid \\(catalog is not valid JSON of the catalog-1 shape: .*\\); "
               "run `vesk assets check`");
}

}  // namespace
}  // namespace murmel_app::i18n
