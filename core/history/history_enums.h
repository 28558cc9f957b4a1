#pragma once
// The enumerations the history keeps as text. The stored names are their JSON names, declared
// once here; the byte value is the position in the table.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/json/record.h"

namespace murmel {

enum class Outcome : std::uint8_t { Inserted, Clipboard, HistoryOnly, Empty };

enum class TranscriptSource : std::uint8_t { Stream, Segments, Fallback, PreviewAfterDeadline, PreviewAfterError };

enum class CleanedBy : std::uint8_t {
  Rules,
  Model,
  Snippet,
  RulesAfterDeadline,
  RulesAfterModelError,
  RulesAfterRejectedOutput,
};

}  // namespace murmel

template <>
struct vesk_json::JsonEnum<murmel::Outcome> {
  static constexpr std::array names = {
      EnumName{murmel::Outcome::Inserted, "inserted"},
      EnumName{murmel::Outcome::Clipboard, "clipboard"},
      EnumName{murmel::Outcome::HistoryOnly, "history_only"},
      EnumName{murmel::Outcome::Empty, "empty"},
  };
};

template <>
struct vesk_json::JsonEnum<murmel::TranscriptSource> {
  static constexpr std::array names = {
      EnumName{murmel::TranscriptSource::Stream, "stream"},
      EnumName{murmel::TranscriptSource::Segments, "segments"},
      EnumName{murmel::TranscriptSource::Fallback, "fallback"},
      EnumName{murmel::TranscriptSource::PreviewAfterDeadline, "preview_after_deadline"},
      EnumName{murmel::TranscriptSource::PreviewAfterError, "preview_after_error"},
  };
};

template <>
struct vesk_json::JsonEnum<murmel::CleanedBy> {
  static constexpr std::array names = {
      EnumName{murmel::CleanedBy::Rules, "rules"},
      EnumName{murmel::CleanedBy::Model, "model"},
      EnumName{murmel::CleanedBy::Snippet, "snippet"},
      EnumName{murmel::CleanedBy::RulesAfterDeadline, "rules_after_deadline"},
      EnumName{murmel::CleanedBy::RulesAfterModelError, "rules_after_model_error"},
      EnumName{murmel::CleanedBy::RulesAfterRejectedOutput, "rules_after_rejected_output"},
  };
};

namespace murmel {

// The stored (and JSON) name of a value.
inline std::string_view to_string(Outcome value) { return vesk_json::enum_name(value); }
inline std::string_view to_string(TranscriptSource value) { return vesk_json::enum_name(value); }
inline std::string_view to_string(CleanedBy value) { return vesk_json::enum_name(value); }

// A stored text read back as a JSON string node: nothing when it matches no name exactly.
template <class E>
  requires vesk_json::json_enum<E>
std::optional<E> parse_stored(std::string_view text) {
  auto value = vesk_json::record_from_tree<E>(vesk_json::JsonValue(text));
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace murmel
