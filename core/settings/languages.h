#pragma once
// The fixed catalogue of speech languages and the rules that derive defaults from a locale text.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings/settings.h"

namespace murmel {

enum class ChineseVariant : std::uint8_t { Hk, Tw, Cn, None };
enum class EnglishSpelling : std::uint8_t { Gb, Us, None };

// What the realtime service should expect for a language.
struct RealtimeContext {
  std::vector<std::pair<std::string, std::string>> general;
  std::string text;
  std::vector<std::string> terms;
  bool operator==(const RealtimeContext&) const = default;
};

// The language hint sent to one speech service.
struct ServiceHint {
  std::string language;
  std::optional<RealtimeContext> context;
  SpeechService service = SpeechService::Murmel;
  bool operator==(const ServiceHint&) const = default;
};

// One catalogue row.
struct SpeechLanguage {
  std::string tag;   // the value held in Settings::languages
  std::string name;  // display name
  std::string base;  // base language code: "en", "zh", "pt", "es", "fr"
  std::vector<std::string> aliases;  // locale tags that select this row, ASCII case ignored
  std::array<ServiceHint, 2> hints;  // [0] realtime ("murmel"), [1] file ("murmel_file")
  std::string note;
  std::optional<SpeechChoice> final_override;
  SpeechChoice live;
  SpeechChoice fallback;
  ChineseVariant chinese_variant = ChineseVariant::None;
  std::optional<ChineseStyle> chinese_style;
  EnglishSpelling english_spelling = EnglishSpelling::None;

  // The row whose tag equals `tag` exactly (case included), or null.
  static const SpeechLanguage* find(std::string_view tag);

  bool operator==(const SpeechLanguage&) const = default;
};

// The twelve rows, in catalogue order, fixed at build time. The functions below are safe to call
// from any static initialiser; the reference itself is bound during static initialisation.
extern const std::array<SpeechLanguage, 12>& SPEECH_LANGUAGES;

// The choices used when no language is chosen at all.
SpeechChoice no_language_live();
SpeechChoice no_language_fallback();

// The catalogue rows of `languages`, in that order; unknown tags are passed over.
std::vector<const SpeechLanguage*> resolve_languages(std::span<const std::string> languages);

// Every "_" becomes "-", and the text is cut before its first "." ("en_GB.UTF-8" -> "en-GB").
std::string normalize_locale(std::string_view locale);

// The default speech languages for a locale text: one or two tags, never empty.
std::vector<std::string> default_languages_for_locale(std::string_view locale);

// The default interface language for a locale text.
InterfaceLanguage interface_language_for_locale(std::string_view locale);

}  // namespace murmel
