/*
 * Turns a JournalError into one line of text by visiting its variant; the visitor has an overload
 * for each alternative, so a new alternative without one fails to compile.
 */
#include "core/history/journal_error.h"

namespace murmel {

std::string to_string(const JournalError& error) {
  struct Text {
    std::string operator()(const JournalError::Database& e) const {
      return fmt::format("journal database: {}", e.error.message);
    }
    std::string operator()(const JournalError::AudioFile& e) const {
      return fmt::format("journal audio file: {}", e.message);
    }
    std::string operator()(const JournalError::UnknownValue& e) const {
      return fmt::format("journal row has an unknown value: {}", e.text);
    }
  };
  return std::visit(Text{}, error.kind);
}

}  // namespace murmel
