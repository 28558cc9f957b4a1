#pragma once
// Failures of an engine operation: the history store, the recording file, a retry of a missing
// row, or a start without a usable speech service. Speech failures never end up here.
#include <cstdint>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "core/history/journal_error.h"

namespace murmel {

struct EngineError {
  struct Journal {
    JournalError error;
    bool operator==(const Journal&) const = default;
  };
  struct UtteranceMissing {
    std::int64_t id = 0;
    bool operator==(const UtteranceMissing&) const = default;
  };
  struct NoSpeechService {
    bool operator==(const NoSpeechService&) const = default;
  };

  using Kind = std::variant<Journal, UtteranceMissing, NoSpeechService>;
  Kind kind;

  bool operator==(const EngineError&) const = default;

  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }

  static EngineError journal(JournalError error) { return {Journal{std::move(error)}}; }
};

// The journal error's own text unchanged, "utterance {id} is not in the journal", or
// "no speech service is configured".
std::string to_string(const EngineError& error);

}  // namespace murmel

template <>
struct fmt::formatter<murmel::EngineError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const murmel::EngineError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(murmel::to_string(e), ctx);
  }
};
