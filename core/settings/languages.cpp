/*
 * Holds a fixed table of speech languages and derives default languages from a locale text. The
 * table is a function-local static reached through catalogue(), so its first caller builds it and
 * row pointers stay valid until static destruction. Lookup by tag is exact, while lookup by alias
 * ignores ASCII case and serves locale texts. A locale is normalised, matched whole against the
 * aliases, then by its leading language code, and a non-English match is joined by an English tag
 * chosen from the region. The interface language does not use the table: it comes from ordered
 * prefix tests.
 */
#include "core/settings/languages.h"

#include <algorithm>

namespace murmel {
namespace {

// Declared ahead of its definition because row_with_alias needs the rows before the code that
// builds them appears.
const std::array<SpeechLanguage, 12>& catalogue();

constexpr std::string_view kNote = "provider-declared support (Soniox, OpenAI); not yet measured on our traffic";
constexpr std::string_view kLiveModel = "soniox/stt-rt-v5";
constexpr std::string_view kFileModel = "gpt-transcribe";

SpeechChoice live_choice() { return SpeechChoice::make(SpeechService::Murmel, kLiveModel); }
SpeechChoice file_choice() { return SpeechChoice::make(SpeechService::MurmelFile, kFileModel); }

// A row with the speech columns every language but Cantonese shares.
SpeechLanguage plain_row(std::string tag, std::string name, std::string base,
                         std::vector<std::string> aliases, ChineseVariant variant,
                         std::optional<ChineseStyle> style, EnglishSpelling spelling) {
  SpeechLanguage row;
  row.tag = std::move(tag);
  row.name = std::move(name);
  row.base = std::move(base);
  row.aliases = std::move(aliases);
  // The hints read row.base because the parameter `base` has already been moved from. Their order
  // is fixed: realtime first, file second.
  row.hints = {ServiceHint{row.base, std::nullopt, SpeechService::Murmel},
               ServiceHint{row.base, std::nullopt, SpeechService::MurmelFile}};
  row.note = std::string(kNote);
  row.final_override = std::nullopt;
  row.live = live_choice();
  row.fallback = file_choice();
  row.chinese_variant = variant;
  row.chinese_style = style;
  row.english_spelling = spelling;
  return row;
}

// Only the realtime hint of the Cantonese row carries this context; the file hint goes without
// one.
RealtimeContext cantonese_context() {
  RealtimeContext context;
  context.general = {
      {"language", "Hong Kong Cantonese, written in colloquial Cantonese characters"},
      {"instructions",
       "Write Cantonese speech as it is spoken, in written Cantonese, never as Mandarin: 佢 not 他 or "
       "她, 嘅 not 的, 咗 not 了, 唔 not 不, 喺 not 在, 係 not 是, 哋 not 們, 冇 not 沒有, 今日 not "
       "今天. Keep English words in English."},
  };
  context.text = "我哋頭先開完會，佢話份報告要改多次先交得。你睇吓嗰啲數啱唔啱，搞掂就send返畀我。";
  context.terms = {"佢",   "佢哋", "我哋", "你哋", "嘅",   "咗",   "唔",   "喺",
                   "係",   "冇",   "嗰",   "啲",   "嚟",   "咁",   "乜嘢", "點解",
                   "而家", "今日", "聽日", "尋日", "喎",   "囉",   "㗎",   "吖"};
  return context;
}

// Starts from a plain row and replaces what differs. The base stays "zh", yet the file service is
// hinted with "yue", so code that needs the hint must read `hints` and not `base`.
SpeechLanguage cantonese_row() {
  SpeechLanguage row = plain_row("yue-Hant-HK", "Cantonese (Hong Kong), colloquial", "zh",
                                 {"zh-HK", "zh-MO", "yue-HK", "yue", "zh-Hant-HK"}, ChineseVariant::Hk,
                                 ChineseStyle::Colloquial, EnglishSpelling::None);
  row.hints = {ServiceHint{"zh", cantonese_context(), SpeechService::Murmel},
               ServiceHint{"yue", std::nullopt, SpeechService::MurmelFile}};
  row.note =
      "measured 2026-09-25/26 (5 clips + live relay): Soniox live text is fastest but writes short "
      "Cantonese clips as Mandarin; gpt-transcribe (`yue`) colloquial on 5/5, release to text p50 438 ms; "
      "gpt-live-transcribe 5/5, p50 751 ms";
  row.final_override = file_choice();
  row.live = live_choice();
  // The final text already comes from the file choice, so the plain row's fallback would repeat
  // that same choice; this one names a realtime model instead.
  row.fallback = SpeechChoice::make(SpeechService::Murmel, "openai/gpt-live-transcribe");
  return row;
}

// Changes only A to Z, independent of the C locale, so bytes of UTF-8 sequences pass through
// unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // The size test must come first: std::equal is given no end for `b` and would read past a
  // shorter one.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// The first row (and within it the first alias, in order) whose alias equals `text`.
const SpeechLanguage* row_with_alias(std::string_view text) {
  for (const SpeechLanguage& row : catalogue()) {
    for (const std::string& alias : row.aliases) {
      if (equal_ignoring_ascii_case(alias, text)) return &row;
    }
  }
  return nullptr;
}

// Takes the text after the last dash as the region: "zh_Hant_HK" gives "HK" and so en-GB. Without
// a dash the whole text is the piece, so "fr" becomes "FR" and also gives en-GB. A script or
// number such as "Hant" or "419" falls through to en-US.
std::string english_tag_for_locale(std::string_view locale) {
  const std::string normalized = normalize_locale(locale);
  const std::size_t dash = normalized.rfind('-');
  std::string piece = dash == std::string::npos ? normalized : normalized.substr(dash + 1);
  std::transform(piece.begin(), piece.end(), piece.begin(), ascii_upper);
  static constexpr std::string_view kBritish[] = {"GB", "IE", "AU", "NZ", "IN", "HK", "MO",
                                                  "SG", "ZA", "PT", "ES", "FR", "BE", "CH"};
  if (piece.size() == 2 && std::find(std::begin(kBritish), std::end(kBritish), piece) != std::end(kBritish)) {
    return "en-GB";
  }
  return "en-US";
}

// Built on first use, so that the locale rules work from other files' static initialisers.
const std::array<SpeechLanguage, 12>& catalogue() {
  // Initialisation of a local static runs once even with concurrent first callers. Row order is
  // visible through SPEECH_LANGUAGES, and the array size must change together with the number of
  // rows.
  static const std::array<SpeechLanguage, 12> rows = {
    plain_row("en-US", "English (US)", "en", {"en-US", "en-CA", "en-PH", "en"}, ChineseVariant::None,
              std::nullopt, EnglishSpelling::Us),
    plain_row("en-GB", "English (UK)", "en",
              {"en-GB", "en-AU", "en-NZ", "en-IE", "en-IN", "en-HK", "en-SG", "en-ZA"}, ChineseVariant::None,
              std::nullopt, EnglishSpelling::Gb),
    cantonese_row(),
    // No locale selects this row; the user picks it by hand.
    plain_row("zh-Hant-HK", "Chinese (Hong Kong), standard written", "zh", {}, ChineseVariant::Hk,
              ChineseStyle::Written, EnglishSpelling::None),
    plain_row("zh-Hant-TW", "Chinese (Taiwan)", "zh", {"zh-TW", "zh-Hant-TW", "zh-Hant"}, ChineseVariant::Tw,
              ChineseStyle::Written, EnglishSpelling::None),
    plain_row("zh-Hans", "Chinese (Simplified)", "zh", {"zh-CN", "zh-SG", "zh-Hans", "zh"}, ChineseVariant::Cn,
              ChineseStyle::Written, EnglishSpelling::None),
    plain_row("pt-BR", "Portuguese (Brazil)", "pt", {"pt-BR", "pt"}, ChineseVariant::None, std::nullopt,
              EnglishSpelling::None),
    plain_row("pt-PT", "Portuguese (Portugal)", "pt", {"pt-PT", "pt-AO", "pt-MZ"}, ChineseVariant::None,
              std::nullopt, EnglishSpelling::None),
    plain_row("es-ES", "Spanish (Spain)", "es", {"es-ES", "es"}, ChineseVariant::None, std::nullopt,
              EnglishSpelling::None),
    plain_row("es-MX", "Spanish (Latin America)", "es",
              {"es-MX", "es-US", "es-419", "es-AR", "es-CO", "es-CL", "es-PE"}, ChineseVariant::None,
              std::nullopt, EnglishSpelling::None),
    plain_row("fr-FR", "French (France)", "fr", {"fr-FR", "fr", "fr-BE", "fr-CH"}, ChineseVariant::None,
              std::nullopt, EnglishSpelling::None),
    plain_row("fr-CA", "French (Canada)", "fr", {"fr-CA"}, ChineseVariant::None, std::nullopt,
              EnglishSpelling::None),
  };
  return rows;
}

}  // namespace

// Functions in this file call catalogue() rather than read this reference, which may still be
// unbound while another file's initialisers run.
const std::array<SpeechLanguage, 12>& SPEECH_LANGUAGES = catalogue();

SpeechChoice no_language_live() { return live_choice(); }
SpeechChoice no_language_fallback() { return file_choice(); }

// Compares tags, not aliases, so "zh-HK" finds nothing although it is an alias of the Cantonese
// row. The pointer refers into the static table and must not be freed.
const SpeechLanguage* SpeechLanguage::find(std::string_view tag) {
  for (const SpeechLanguage& row : catalogue()) {
    if (row.tag == tag) return &row;
  }
  return nullptr;
}

// Duplicates in the input stay duplicates, and skipped tags make the result shorter, so its
// indexes need not match those of `languages`.
std::vector<const SpeechLanguage*> resolve_languages(std::span<const std::string> languages) {
  std::vector<const SpeechLanguage*> rows;
  for (const std::string& tag : languages) {
    if (const SpeechLanguage* row = SpeechLanguage::find(tag)) rows.push_back(row);
  }
  return rows;
}

std::string normalize_locale(std::string_view locale) {
  // Without a dot, find returns npos and substr keeps the whole text. Letter case is left as
  // given.
  std::string text(locale.substr(0, locale.find('.')));
  std::replace(text.begin(), text.end(), '_', '-');
  return text;
}

// Examples: "zh_HK.UTF-8" gives yue-Hant-HK and en-GB; "fr-LU" has no alias, matches "fr", and
// gives fr-FR and en-US; "de-DE" matches nothing and gives en-US alone.
std::vector<std::string> default_languages_for_locale(std::string_view locale) {
  const std::string english = english_tag_for_locale(locale);
  const std::string normalized = normalize_locale(locale);
  const SpeechLanguage* row = row_with_alias(normalized);
  // The bare language code is tried only after the whole locale, otherwise "zh-TW" would match the
  // alias "zh" and select zh-Hans.
  if (row == nullptr) row = row_with_alias(std::string_view(normalized).substr(0, normalized.find('-')));
  if (row == nullptr) return {english};
  // An English row stands alone, so the list never holds two English tags.
  if (row->base == "en") return {row->tag};
  return {row->tag, english};
}

// An encoding suffix needs no cutting because only prefixes are tested. Unlike the alias lookup,
// these tests are case-sensitive.
InterfaceLanguage interface_language_for_locale(std::string_view locale) {
  std::string text(locale);
  std::replace(text.begin(), text.end(), '_', '-');
  const auto starts = [&text](std::string_view prefix) { return text.starts_with(prefix); };
  // Order matters from here on: "zh-Hant-HK" also starts with "zh-Hant", and every Chinese prefix
  // tested here starts with "zh", so the narrower tests come first.
  if (starts("zh-HK") || starts("zh-MO") || starts("zh-Hant-HK")) return InterfaceLanguage::ZhHk;
  if (starts("zh-TW") || starts("zh-Hant")) return InterfaceLanguage::ZhTw;
  if (starts("zh")) return InterfaceLanguage::ZhCn;
  if (starts("en-US") || starts("en-CA") || starts("en-PH")) return InterfaceLanguage::EnUs;
  // The dash keeps a bare "en" out of this case; it reaches the last return and gives EnUs, as
  // does any other language.
  if (starts("en-")) return InterfaceLanguage::EnGb;
  return InterfaceLanguage::EnUs;
}

}  // namespace murmel
