#pragma once
// The names the service's log lines print for the engine's values: the variant's own name
// ("Done", "Inserted", "RulesAfterDeadline"), not the stored text the history keeps.
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/dictation/utterance_mode.h"
#include "core/history/history_enums.h"
#include "core/history/utterance_stage.h"

namespace murmel_app {

std::string_view log_name(murmel::UtteranceStage stage);
std::string_view log_name(murmel::CleanedBy source);
std::string_view log_name(murmel::Outcome outcome);
// "dictate", "translate", "ask", "command": the mode without its target or selection.
std::string_view mode_name(const murmel::UtteranceMode& mode);

// "None", or "Some(" the value ")".
template <class T>
std::string optional_text(const std::optional<T>& value) {
  if (!value) return "None";
  if constexpr (std::is_arithmetic_v<T>) {
    return fmt::format("Some({})", *value);
  } else {
    return fmt::format("Some({})", log_name(*value));
  }
}

}  // namespace murmel_app
