/*
 * Holds the compile-time tables that tie the settings types to their JSON names. A JsonEnum table
 * pairs enumerators with strings, and a JsonRecord table pairs keys with struct members and says
 * what happens when a key is absent. The same tables serve reading and writing, so one change
 * alters both directions. Strings here are a file format: renaming one makes files that hold the
 * old name fail or lose the value unless settings_migration.cpp converts them first.
 */
#pragma once
// The JSON form of the settings record: the names of its enumerations, the key order of every
// record, which keys are required, and how a chord key is written.
#include <array>
#include <expected>
#include <string>
#include <tuple>

#include "core/settings/settings.h"
#include "framework/json/json.h"

namespace murmel {

// The one message of a failed settings read (no partial record is ever returned).
struct SettingsDecodeError {
  // Carries no prefix of its own: settings_from_text hands it to SettingsError::invalid, whose
  // text form begins "settings file is not valid: ".
  std::string message;
  bool operator==(const SettingsDecodeError&) const = default;
};

// The document text: pretty layout, all twenty keys in order, no line break after the final "}".
std::string settings_to_json(const Settings& settings);

// The record of a parsed (and migrated) tree; missing keys take the values of
// Settings::for_locale("en-US"), unknown keys are skipped.
std::expected<Settings, SettingsDecodeError> settings_from_tree(const vesk_json::JsonValue& tree);

}  // namespace murmel

namespace vesk_json {

template <>
struct JsonEnum<murmel::InterfaceLanguage> {
  using E = murmel::InterfaceLanguage;
  // These interface tags are shorter than the speech language tags: Hong Kong is "zh-HK" here but
  // "zh-Hant-HK" or "yue-Hant-HK" in the `languages` list. The two sets must not be mixed.
  static constexpr std::array names = {EnumName{E::EnGb, "en-GB"}, EnumName{E::EnUs, "en-US"},
                                       EnumName{E::ZhHk, "zh-HK"}, EnumName{E::ZhTw, "zh-TW"},
                                       EnumName{E::ZhCn, "zh-CN"}};
};
template <>
struct JsonEnum<murmel::Spacing> {
  using E = murmel::Spacing;
  // Matching is exact, so "Keep" is refused where "keep" is read. The order of the entries is also
  // the order in which the error message lists the accepted names.
  static constexpr std::array names = {EnumName{E::Add, "add"}, EnumName{E::Remove, "remove"},
                                       EnumName{E::Keep, "keep"}};
};
template <>
struct JsonEnum<murmel::Appearance> {
  using E = murmel::Appearance;
  // No migration step repairs this field, so a wrong name reaches the record reader unchanged
  // whatever the file's version.
  static constexpr std::array names = {EnumName{E::System, "system"}, EnumName{E::Light, "light"},
                                       EnumName{E::Dark, "dark"}};
};
template <>
struct JsonEnum<murmel::SegmentMode> {
  using E = murmel::SegmentMode;
  // "single" changed its meaning between layouts: the migration rewrites it to "auto" in version 4
  // files, while files from version 5 on keep it as it stands.
  static constexpr std::array names = {EnumName{E::Auto, "auto"}, EnumName{E::Single, "single"},
                                       EnumName{E::Segmented, "segmented"}, EnumName{E::Hybrid, "hybrid"}};
};
template <>
struct JsonEnum<murmel::SpeechService> {
  using E = murmel::SpeechService;
  // The migration keeps its own copy of these four strings in names_speech_service. A service
  // added here but not there would have its choices erased from files up to version 6.
  static constexpr std::array names = {EnumName{E::Murmel, "murmel"}, EnumName{E::MurmelFile, "murmel_file"},
                                       EnumName{E::OrbentRelay, "orbent_relay"},
                                       EnumName{E::OrbentFile, "orbent_file"}};
};
template <>
struct JsonEnum<murmel::CleanupEndpoint> {
  using E = murmel::CleanupEndpoint;
  // check_choices_and_endpoint compares against the same two strings, so a new endpoint has to be
  // added in both places.
  static constexpr std::array names = {EnumName{E::Murmel, "murmel"}, EnumName{E::Orbent, "orbent"}};
};
template <>
struct JsonEnum<murmel::VocabSource> {
  using E = murmel::VocabSource;
  static constexpr std::array names = {EnumName{E::Manual, "manual"},
                                       EnumName{E::LearnedFromEdit, "learned_from_edit"},
                                       EnumName{E::Context, "context"}, EnumName{E::Team, "team"}};
};
template <>
struct JsonEnum<murmel::AppCategory> {
  using E = murmel::AppCategory;
  static constexpr std::array names = {EnumName{E::Messaging, "messaging"}, EnumName{E::AiAssistant, "ai_assistant"},
                                       EnumName{E::Development, "development"}, EnumName{E::Mail, "mail"},
                                       EnumName{E::Other, "other"}};
};
template <>
struct JsonEnum<murmel::ChineseStyle> {
  using E = murmel::ChineseStyle;
  // The retired root key "chinese_style" is compared with the literal "written" in the migration,
  // not through this table, so renaming an entry here does not change how old files are converted.
  static constexpr std::array names = {EnumName{E::Colloquial, "colloquial"}, EnumName{E::Written, "written"},
                                       EnumName{E::AsSpoken, "as_spoken"}};
};
template <>
struct JsonEnum<murmel::Trigger> {
  using E = murmel::Trigger;
  static constexpr std::array names = {EnumName{E::Hold, "hold"}, EnumName{E::Toggle, "toggle"}};
};
template <>
struct JsonEnum<murmel::NamedKey> {
  using E = murmel::NamedKey;
  // No entry may be called "char": the codec looks a bare string up in this table first and
  // reserves that name for the character key. A new entry is accepted by the codec and listed in
  // its error message without further change there.
  static constexpr std::array names = {
      EnumName{E::Fn, "fn"},
      EnumName{E::LeftShift, "left_shift"},
      EnumName{E::RightShift, "right_shift"},
      EnumName{E::LeftControl, "left_control"},
      EnumName{E::RightControl, "right_control"},
      EnumName{E::LeftOption, "left_option"},
      EnumName{E::RightOption, "right_option"},
      EnumName{E::LeftCommand, "left_command"},
      EnumName{E::RightCommand, "right_command"},
      EnumName{E::Space, "space"},
      EnumName{E::Escape, "escape"},
      EnumName{E::Left, "left"},
      EnumName{E::Right, "right"},
  };
};

// A named key is its name; a character key the one-key object {"char": "<character>"}.
template <>
struct JsonCodec<murmel::ShortcutKey> {
  // Accepts a string or an object with a single member; other kinds fail with an error on `node`.
  // The object form may hold a named key as well, provided its value is null.
  static std::expected<murmel::ShortcutKey, JsonError> read(const JsonNode& node);
  // Emits one complete JSON value, a string or an object, so it can stand as an array element in
  // `keys`.
  static void write(JsonWriter& out, const murmel::ShortcutKey& key);
};

template <>
struct JsonRecord<murmel::Shortcut> {
  using T = murmel::Shortcut;
  static constexpr std::string_view name = "Shortcut";
  // Neither part has a fallback: a shortcut that lists keys but no trigger is an error, not a
  // guess at hold or toggle.
  static constexpr auto fields = std::tuple{required("keys", &T::keys), required("trigger", &T::trigger)};
};
template <>
struct JsonRecord<murmel::Shortcuts> {
  using T = murmel::Shortcuts;
  static constexpr std::string_view name = "Shortcuts";
  // Each action falls back by itself, so a file that changes just `dictate` keeps the standard
  // shortcuts for the other three.
  static constexpr auto fields = std::tuple{defaulted("dictate", &T::dictate), defaulted("translate", &T::translate),
                                            defaulted("ask", &T::ask), defaulted("command", &T::command)};
};
template <>
struct JsonRecord<murmel::SpeechChoice> {
  using T = murmel::SpeechChoice;
  static constexpr std::string_view name = "SpeechChoice";
  // Up to version 6 a choice without a known service is erased before reading and takes its
  // default. One with a known service but no `model` is not repaired there and fails on this
  // required key.
  static constexpr auto fields = std::tuple{required("service", &T::service), required("model", &T::model)};
};
template <>
struct JsonRecord<murmel::SegmenterSettings> {
  using T = murmel::SegmenterSettings;
  static constexpr std::string_view name = "SegmenterSettings";
  static constexpr auto fields =
      std::tuple{defaulted("min_silence_ms", &T::min_silence_ms),     defaulted("min_segment_ms", &T::min_segment_ms),
                 defaulted("long_segment_ms", &T::long_segment_ms),   defaulted("short_silence_ms", &T::short_silence_ms),
                 defaulted("max_segment_ms", &T::max_segment_ms),     defaulted("sentence_pause_ms", &T::sentence_pause_ms)};
};
template <>
struct JsonRecord<murmel::SpeechSettings> {
  using T = murmel::SpeechSettings;
  static constexpr std::string_view name = "SpeechSettings";
  // An absent fallback takes the default choice; null means no fallback.
  static constexpr auto fields =
      std::tuple{defaulted("mode", &T::mode), defaulted("preview", &T::preview), defaulted("final_text", &T::final_text),
                 defaulted("fallback", &T::fallback), defaulted("segmenter", &T::segmenter)};
};
template <>
struct JsonRecord<murmel::CleanupSettings> {
  using T = murmel::CleanupSettings;
  static constexpr std::string_view name = "CleanupSettings";
  // Absent members are filled one by one: {"model": "c"} reads as enabled, the Murmel endpoint and
  // model "c". The migration relies on this when it erases just the endpoint.
  static constexpr auto fields =
      std::tuple{defaulted("enabled", &T::enabled), defaulted("endpoint", &T::endpoint), defaulted("model", &T::model)};
};
template <>
struct JsonRecord<murmel::VocabEntry> {
  using T = murmel::VocabEntry;
  static constexpr std::string_view name = "VocabEntry";
  // {"term": "x"} is already a complete entry, as `term` is the one required key.
  static constexpr auto fields =
      std::tuple{required("term", &T::term),           defaulted("spoken", &T::spoken),
                 optional("replacement", &T::replacement), defaulted("source", &T::source),
                 defaulted("occurrences", &T::occurrences), defaulted("confidence", &T::confidence),
                 optional("app_category", &T::app_category)};
};
template <>
struct JsonRecord<murmel::Snippet> {
  using T = murmel::Snippet;
  static constexpr std::string_view name = "Snippet";
  // A snippet missing either half is refused, and with it the whole file, since no partial record
  // is returned.
  static constexpr auto fields = std::tuple{required("trigger", &T::trigger), required("expansion", &T::expansion)};
};
template <>
struct JsonRecord<murmel::AppStyle> {
  using T = murmel::AppStyle;
  static constexpr std::string_view name = "AppStyle";
  // An entry must say which application it is for and its category, while `style` may be left out.
  static constexpr auto fields =
      std::tuple{required("app_id", &T::app_id), required("category", &T::category), optional("style", &T::style)};
};
template <>
struct JsonRecord<murmel::Deadlines> {
  using T = murmel::Deadlines;
  static constexpr std::string_view name = "Deadlines";
  static constexpr auto fields =
      std::tuple{defaulted("final_ms", &T::final_ms), defaulted("cleanup_ms", &T::cleanup_ms),
                 defaulted("rewrite_ms", &T::rewrite_ms), defaulted("connect_ms", &T::connect_ms),
                 defaulted("segment_ms", &T::segment_ms)};
};
template <>
struct JsonRecord<murmel::Settings> {
  using T = murmel::Settings;
  // This name appears in type errors: a document that is just 3 gives "invalid type: integer `3`,
  // expected struct Settings".
  static constexpr std::string_view name = "Settings";
  // The order of this tuple is the order of the keys in the saved file. The default of `version`
  // does not decide how a file is migrated: settings_file_version treats an absent version as 0,
  // and settings_from_text sets the member to the current version after reading. The old root keys
  // "variants" and "chinese_style" have no row, so they would be skipped as unknown if the
  // migration left them in place.
  static constexpr auto fields = std::tuple{
      defaulted("version", &T::version),
      defaulted("shortcuts", &T::shortcuts),
      defaulted("interface_language", &T::interface_language),
      defaulted("languages", &T::languages),
      defaulted("spacing", &T::spacing),
      defaulted("translate_targets", &T::translate_targets),
      defaulted("speech", &T::speech),
      defaulted("cleanup", &T::cleanup),
      defaulted("vocabulary", &T::vocabulary),
      defaulted("snippets", &T::snippets),
      defaulted("app_styles", &T::app_styles),
      defaulted("deadlines", &T::deadlines),
      defaulted("short_utterance_units", &T::short_utterance_units).as_usize(),
      optional("microphone", &T::microphone),
      defaulted("mic_warm_secs", &T::mic_warm_secs),
      defaulted("interaction_sounds", &T::interaction_sounds),
      defaulted("mute_other_audio", &T::mute_other_audio),
      defaulted("appearance", &T::appearance),
      defaulted("launch_at_login", &T::launch_at_login),
      defaulted("show_in_dock", &T::show_in_dock),
  };
  // Missing keys take the values of a fresh record for "en-US", whatever the system locale is.
  static murmel::Settings defaults() { return murmel::Settings::for_locale("en-US"); }
};

}  // namespace vesk_json
