/*
 * Checks the language catalogue and the defaults derived from a locale name. One table of locales
 * drives the two locale functions and Settings::for_locale together, so the three cannot drift
 * apart. The catalogue tests then fix the row order, exact tag look-up and the speech services of
 * each row, and the last test fixes the fresh record. Several tests address rows by index, so a
 * reordered catalogue breaks them in more than one place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/languages.h"
#include "core/settings/settings.h"

namespace murmel {
namespace {

using Tags = std::vector<std::string>;

// One row holds a locale as the system or a user may spell it and the two results expected from
// it. The languages are ordered, so {"zh-Hant-TW", "en-US"} and the reverse are different results.
struct LocaleCase {
  const char* locale;
  Tags languages;
  InterfaceLanguage interface_language;
};

// The speech languages and the interface language follow separate rules, so a row may disagree
// with itself on purpose: "en_DE" gives US English speech with a British interface.
TEST(LocaleDefaults, LanguagesAndInterfaceLanguageForLocale) {
  const LocaleCase cases[] = {
      {"en_US.UTF-8", {"en-US"}, InterfaceLanguage::EnUs},
      {"en_GB.UTF-8", {"en-GB"}, InterfaceLanguage::EnGb},
      {"en_AU", {"en-GB"}, InterfaceLanguage::EnGb},
      // No alias for en-DE: the primary subtag selects the first English row.
      {"en_DE", {"en-US"}, InterfaceLanguage::EnGb},
      {"en_CA", {"en-US"}, InterfaceLanguage::EnUs},
      {"zh_TW.UTF-8", {"zh-Hant-TW", "en-US"}, InterfaceLanguage::ZhTw},
      {"zh_HK.UTF-8", {"yue-Hant-HK", "en-GB"}, InterfaceLanguage::ZhHk},
      {"zh_MO", {"yue-Hant-HK", "en-GB"}, InterfaceLanguage::ZhHk},
      {"zh-Hant-HK", {"yue-Hant-HK", "en-GB"}, InterfaceLanguage::ZhHk},
      // Only the primary subtag matches: the Simplified row, while the interface goes Traditional.
      {"zh-Hant-MO", {"zh-Hans", "en-GB"}, InterfaceLanguage::ZhTw},
      {"zh-Hant", {"zh-Hant-TW", "en-US"}, InterfaceLanguage::ZhTw},
      {"zh_SG", {"zh-Hans", "en-GB"}, InterfaceLanguage::ZhCn},
      {"zh_CN.GB18030", {"zh-Hans", "en-US"}, InterfaceLanguage::ZhCn},
      {"zh", {"zh-Hans", "en-US"}, InterfaceLanguage::ZhCn},
      {"pt_PT.UTF-8", {"pt-PT", "en-GB"}, InterfaceLanguage::EnUs},
      {"pt_BR.UTF-8", {"pt-BR", "en-US"}, InterfaceLanguage::EnUs},
      {"fr_CH", {"fr-FR", "en-GB"}, InterfaceLanguage::EnUs},
      {"fr_CA", {"fr-CA", "en-US"}, InterfaceLanguage::EnUs},
      {"es_419", {"es-MX", "en-US"}, InterfaceLanguage::EnUs},
      {"de_CH.UTF-8", {"en-GB"}, InterfaceLanguage::EnUs},
      {"ja_JP.UTF-8", {"en-US"}, InterfaceLanguage::EnUs},
      {"C", {"en-US"}, InterfaceLanguage::EnUs},
      {"POSIX", {"en-US"}, InterfaceLanguage::EnUs},
      {"", {"en-US"}, InterfaceLanguage::EnUs},
      // The last piece "YUE" is not two letters, so US spelling.
      {"yue", {"yue-Hant-HK", "en-US"}, InterfaceLanguage::EnUs},
      // Aliases ignore ASCII case; the interface rule does not.
      {"EN-gb", {"en-GB"}, InterfaceLanguage::EnUs},
      {"ZH_tw", {"zh-Hant-TW", "en-US"}, InterfaceLanguage::EnUs},
      // The interface rule does not cut at the dot, the language rule does.
      {"en.UTF-8", {"en-US"}, InterfaceLanguage::EnUs},
  };
  for (const LocaleCase& c : cases) {
    // Names the locale in a failure message, as all rows share the same assertions.
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(default_languages_for_locale(c.locale), c.languages);
    EXPECT_EQ(interface_language_for_locale(c.locale), c.interface_language);
    // The record must be built from the same two functions, not from rules of its own.
    const Settings fresh = Settings::for_locale(c.locale);
    EXPECT_EQ(fresh.languages, c.languages);
    EXPECT_EQ(fresh.interface_language, c.interface_language);
  }
}

TEST(LocaleDefaults, NormalizeLocale) {
  EXPECT_EQ(normalize_locale("en_GB.UTF-8"), "en-GB");
  EXPECT_EQ(normalize_locale("zh_Hant_HK"), "zh-Hant-HK");
  // The cut is at the first dot, not the last: "a.b.c" gives "a", not "a.b".
  EXPECT_EQ(normalize_locale("a.b.c"), "a");
  EXPECT_EQ(normalize_locale(".UTF-8"), "");
}

// Levels the two language members of a Hong Kong record with the en-US one. Equality afterwards
// proves that no other compared member depends on the locale.
TEST(LocaleDefaults, OnlyLanguageFieldsDependOnLocale) {
  Settings hk = Settings::for_locale("zh_HK.UTF-8");
  const Settings us = Settings::for_locale("en-US");
  // A default-constructed record equals the en-US one, which other tests use when they compare
  // with Settings{}.
  EXPECT_EQ(us, Settings{});
  hk.languages = us.languages;
  hk.interface_language = us.interface_language;
  EXPECT_EQ(hk, us);
}

TEST(Catalogue, RowsInOrder) {
  const char* tags[] = {"en-US", "en-GB", "yue-Hant-HK", "zh-Hant-HK", "zh-Hant-TW", "zh-Hans",
                        "pt-BR", "pt-PT", "es-ES",       "es-MX",      "fr-FR",      "fr-CA"};
  // Must stop the test on a mismatch, because the loop below indexes `tags` by catalogue position.
  ASSERT_EQ(SPEECH_LANGUAGES.size(), std::size(tags));
  for (std::size_t i = 0; i < SPEECH_LANGUAGES.size(); ++i) EXPECT_EQ(SPEECH_LANGUAGES[i].tag, tags[i]);
  // Row 3 is "zh-Hant-HK". Without aliases it is not picked through one, which fits the locale
  // "zh-Hant-HK" giving "yue-Hant-HK" in the table above.
  EXPECT_TRUE(SPEECH_LANGUAGES[3].aliases.empty());
}

TEST(Catalogue, FindIsExact) {
  EXPECT_EQ(SpeechLanguage::find("zh-hans"), nullptr);
  ASSERT_NE(SpeechLanguage::find("zh-Hans"), nullptr);
  // Compares addresses: find returns a pointer to the catalogue row itself, not to a copy.
  EXPECT_EQ(SpeechLanguage::find("zh-Hans"), &SPEECH_LANGUAGES[5]);
  // "en-AU" leads to "en-GB" as a locale, but find does not consult aliases. The migration relies
  // on this to reject such a tag.
  EXPECT_EQ(SpeechLanguage::find("en-AU"), nullptr);
}

TEST(Catalogue, ResolvePassesOverUnknownTagsAndKeepsOrder) {
  // "xx" is unknown and "EN-US" differs in case, so two of the four tags remain, in the order
  // given rather than catalogue order.
  const std::vector<std::string> tags{"fr-CA", "xx", "en-US", "EN-US"};
  const auto rows = resolve_languages(tags);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->tag, "fr-CA");
  EXPECT_EQ(rows[1]->tag, "en-US");
}

TEST(Catalogue, SpeechColumns) {
  const SpeechChoice live = SpeechChoice::make(SpeechService::Murmel, "soniox/stt-rt-v5");
  const SpeechChoice file = SpeechChoice::make(SpeechService::MurmelFile, "gpt-transcribe");
  for (const SpeechLanguage& row : SPEECH_LANGUAGES) {
    // This row differs in its hints, final override and fallback, and is checked separately below.
    if (row.tag == "yue-Hant-HK") continue;
    SCOPED_TRACE(row.tag);
    // The position of a hint is fixed: index 0 belongs to the live service and index 1 to the file
    // service.
    EXPECT_EQ(row.hints[0], (ServiceHint{row.base, std::nullopt, SpeechService::Murmel}));
    EXPECT_EQ(row.hints[1], (ServiceHint{row.base, std::nullopt, SpeechService::MurmelFile}));
    EXPECT_EQ(row.live, live);
    EXPECT_EQ(row.fallback, file);
    EXPECT_FALSE(row.final_override.has_value());
  }
  const SpeechLanguage& yue = SPEECH_LANGUAGES[2];
  EXPECT_EQ(yue.hints[0].language, "zh");
  ASSERT_TRUE(yue.hints[0].context.has_value());
  EXPECT_EQ(yue.hints[0].context->general.size(), 2u);
  EXPECT_EQ(yue.hints[0].context->general[0].first, "language");
  EXPECT_EQ(yue.hints[0].context->terms.size(), 24u);
  EXPECT_EQ(yue.hints[0].context->terms.front(), "佢");
  EXPECT_EQ(yue.hints[0].context->terms.back(), "吖");
  EXPECT_EQ(yue.hints[1], (ServiceHint{"yue", std::nullopt, SpeechService::MurmelFile}));
  // The single row with a final override, as the loop above shows the others have none. It names
  // the file service, which the other rows use as their fallback.
  EXPECT_EQ(yue.final_override, file);
  EXPECT_EQ(yue.fallback, SpeechChoice::make(SpeechService::Murmel, "openai/gpt-live-transcribe"));
  EXPECT_EQ(yue.chinese_variant, ChineseVariant::Hk);
  EXPECT_EQ(yue.chinese_style, ChineseStyle::Colloquial);
  EXPECT_EQ(no_language_live(), live);
  EXPECT_EQ(no_language_fallback(), file);
}

// Fixes the values that missing keys take when a file is read, so a change here also changes how
// incomplete files load.
TEST(SettingsDefaults, FreshRecord) {
  const Settings s = Settings::for_locale("en-US");
  EXPECT_EQ(s.version, 7u);
  // Must hold before the dereference on the next line.
  ASSERT_TRUE(s.speech.fallback.has_value());
  EXPECT_EQ(*s.speech.fallback, SpeechChoice::make(SpeechService::MurmelFile, "gpt-transcribe"));
  // Each of the four actions starts with exactly one shortcut, triggered by holding; the size is
  // asserted first because front() on an empty vector is undefined.
  for (const auto* list : {&s.shortcuts.dictate, &s.shortcuts.translate, &s.shortcuts.ask, &s.shortcuts.command}) {
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().trigger, Trigger::Hold);
  }
  EXPECT_EQ(s.shortcuts.ask, s.shortcuts.command);
}

}  // namespace
}  // namespace murmel
