/*
 * Turns engine enum values and dictation modes into fixed names for log lines, by position in a
 * table for the enums and by variant alternative for the modes.
 */
#include "app/service/log_names.h"

#include <array>
#include <cstddef>

namespace murmel_app {
namespace {

// A value past the end of the table gives "Unknown" instead of reading outside it.
template <class E, std::size_t N>
std::string_view name_in(const std::array<std::string_view, N>& names, E value) {
  const auto index = static_cast<std::size_t>(value);
  return index < N ? names[index] : std::string_view("Unknown");
}

// Names are found by position, so their order must follow the enum's values: value 2 prints
// "Cleaning". A value added in the middle of the enum needs its name at the same place here.
constexpr std::array<std::string_view, 7> STAGE_NAMES = {"Recording", "Finalizing", "Cleaning", "Inserting",
                                                         "Done",      "Failed",     "Interrupted"};
constexpr std::array<std::string_view, 6> CLEANUP_NAMES = {"Rules",
                                                           "Model",
                                                           "Snippet",
                                                           "RulesAfterDeadline",
                                                           "RulesAfterModelError",
                                                           "RulesAfterRejectedOutput"};
constexpr std::array<std::string_view, 4> OUTCOME_NAMES = {"Inserted", "Clipboard", "HistoryOnly", "Empty"};

}  // namespace

std::string_view log_name(murmel::UtteranceStage stage) { return name_in(STAGE_NAMES, stage); }
std::string_view log_name(murmel::CleanedBy source) { return name_in(CLEANUP_NAMES, source); }
std::string_view log_name(murmel::Outcome outcome) { return name_in(OUTCOME_NAMES, outcome); }

std::string_view mode_name(const murmel::UtteranceMode& mode) {
  using M = murmel::UtteranceMode;
  if (std::holds_alternative<M::Translate>(mode.kind)) return "translate";
  if (std::holds_alternative<M::Ask>(mode.kind)) return "ask";
  if (std::holds_alternative<M::Command>(mode.kind)) return "command";
  // Dictate and any alternative not tested above end up here, so a new mode needs its own test.
  return "dictate";
}

}  // namespace murmel_app
