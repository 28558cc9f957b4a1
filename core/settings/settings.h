#pragma once
// The user's whole configuration: one plain value record with nested records, copied whole.
// Equality is field by field; the service compares records to decide what to re-apply.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace murmel {

// The layout version written and the highest one read.
inline constexpr std::uint32_t SETTINGS_VERSION = 7;

enum class InterfaceLanguage : std::uint8_t { EnGb, EnUs, ZhHk, ZhTw, ZhCn };
enum class Spacing : std::uint8_t { Add, Remove, Keep };
enum class Appearance : std::uint8_t { System, Light, Dark };
enum class SegmentMode : std::uint8_t { Auto, Single, Segmented, Hybrid };
// murmel: realtime by our own speech service; murmel_file: file transcription by it;
// orbent_relay / orbent_file: the same two through the orbent API service.
enum class SpeechService : std::uint8_t { Murmel, MurmelFile, OrbentRelay, OrbentFile };
enum class CleanupEndpoint : std::uint8_t { Murmel, Orbent };
enum class VocabSource : std::uint8_t { Manual, LearnedFromEdit, Context, Team };
enum class AppCategory : std::uint8_t { Messaging, AiAssistant, Development, Mail, Other };
enum class ChineseStyle : std::uint8_t { Colloquial, Written, AsSpoken };
// Hold: hold to talk. Toggle: tap to start, tap again to stop.
enum class Trigger : std::uint8_t { Hold, Toggle };

// The thirteen named keys of a chord, in their fixed order.
enum class NamedKey : std::uint8_t {
  Fn,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftOption,
  RightOption,
  LeftCommand,
  RightCommand,
  Space,
  Escape,
  Left,
  Right,
};

// A character key: one Unicode scalar value.
struct CharKey {
  char32_t ch = 0;
  bool operator==(const CharKey&) const = default;
};

using ShortcutKey = std::variant<NamedKey, CharKey>;

// One chord of the settings (not the shortcut listener's chord value, into which the service
// converts it). Keys are in the order the user pressed them.
struct Shortcut {
  std::vector<ShortcutKey> keys;
  Trigger trigger = Trigger::Hold;
  bool operator==(const Shortcut&) const = default;
};

// The chords of the four dictation modes; a list may hold several chords or none.
// A value-initialised record holds the defaults (the default ask and command chords are equal).
struct Shortcuts {
  std::vector<Shortcut> dictate{Shortcut{{NamedKey::Fn}, Trigger::Hold}};
  std::vector<Shortcut> translate{Shortcut{{NamedKey::Fn, NamedKey::LeftShift}, Trigger::Hold}};
  std::vector<Shortcut> ask{Shortcut{{NamedKey::Fn, NamedKey::Space}, Trigger::Hold}};
  std::vector<Shortcut> command{Shortcut{{NamedKey::Fn, NamedKey::Space}, Trigger::Hold}};

  static Shortcuts defaults() { return Shortcuts{}; }
  bool operator==(const Shortcuts&) const = default;
};

// A speech service and the provider's model identifier.
struct SpeechChoice {
  SpeechService service = SpeechService::Murmel;
  std::string model;

  static SpeechChoice make(SpeechService service, std::string_view model) {
    return SpeechChoice{service, std::string(model)};
  }
  bool operator==(const SpeechChoice&) const = default;
};

// Tuning of the audio segmenter and the segment-text joiner, in milliseconds.
struct SegmenterSettings {
  std::uint32_t min_silence_ms = 300;
  std::uint32_t min_segment_ms = 1000;
  std::uint32_t long_segment_ms = 3000;
  std::uint32_t short_silence_ms = 200;
  std::uint32_t max_segment_ms = 12000;
  std::uint32_t sentence_pause_ms = 700;

  static SegmenterSettings defaults() { return SegmenterSettings{}; }
  bool operator==(const SegmenterSettings&) const = default;
};

struct SpeechSettings {
  SegmentMode mode = SegmentMode::Auto;
  SpeechChoice preview{SpeechService::Murmel, "soniox/stt-rt-v5"};
  SpeechChoice final_text{SpeechService::MurmelFile, "gpt-transcribe"};
  // None means no fallback; the default is a choice, not none.
  std::optional<SpeechChoice> fallback{SpeechChoice{SpeechService::MurmelFile, "gpt-transcribe"}};
  SegmenterSettings segmenter;

  static SpeechSettings defaults() { return SpeechSettings{}; }
  bool operator==(const SpeechSettings&) const = default;
};

struct CleanupSettings {
  // Whether the language-model step exists at all.
  bool enabled = true;
  // Stored, migrated and copied; the cleanup itself does not consult it.
  CleanupEndpoint endpoint = CleanupEndpoint::Murmel;
  std::string model = "deepseek/deepseek-v4.1-flash";

  static CleanupSettings defaults() { return CleanupSettings{}; }
  bool operator==(const CleanupSettings&) const = default;
};

struct VocabEntry {
  std::string term;
  std::vector<std::string> spoken;
  std::optional<std::string> replacement;
  VocabSource source = VocabSource::Manual;
  std::uint32_t occurrences = 0;
  float confidence = 1.0f;
  std::optional<AppCategory> app_category;
  bool operator==(const VocabEntry&) const = default;
};

struct Snippet {
  std::string trigger;
  std::string expansion;
  bool operator==(const Snippet&) const = default;
};

struct AppStyle {
  std::string app_id;  // the application's bundle identifier
  AppCategory category = AppCategory::Other;
  std::optional<ChineseStyle> style;  // none: the application has no style of its own
  bool operator==(const AppStyle&) const = default;
};

// Time limits of one dictation, in milliseconds.
struct Deadlines {
  std::uint64_t final_ms = 3000;
  std::uint64_t cleanup_ms = 900;
  std::uint64_t rewrite_ms = 8000;
  std::uint64_t connect_ms = 3000;
  std::uint64_t segment_ms = 8000;

  static Deadlines defaults() { return Deadlines{}; }
  bool operator==(const Deadlines&) const = default;
};

// Fields in declaration order, which is also the order of the keys in the file.
// A value-initialised record equals Settings::for_locale("en-US").
struct Settings {
  std::uint32_t version = SETTINGS_VERSION;
  Shortcuts shortcuts;
  InterfaceLanguage interface_language = InterfaceLanguage::EnUs;
  std::vector<std::string> languages{"en-US"};
  Spacing spacing = Spacing::Add;
  std::vector<std::string> translate_targets{"en"};
  SpeechSettings speech;
  CleanupSettings cleanup;
  std::vector<VocabEntry> vocabulary;
  std::vector<Snippet> snippets;
  std::vector<AppStyle> app_styles;
  Deadlines deadlines;
  std::uint64_t short_utterance_units = 24;
  std::optional<std::string> microphone;  // none: the system's default input
  std::uint64_t mic_warm_secs = 60;
  bool interaction_sounds = true;
  bool mute_other_audio = false;
  Appearance appearance = Appearance::System;
  bool launch_at_login = true;
  bool show_in_dock = false;

  // The fresh record for a locale text (the system locale on a first run, "en-US" elsewhere):
  // only interface_language and languages depend on it.
  static Settings for_locale(std::string_view locale);

  bool operator==(const Settings&) const = default;
};

}  // namespace murmel
