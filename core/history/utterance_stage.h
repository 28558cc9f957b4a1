#pragma once
// The words of the history's stage column.
#include <cstdint>
#include <optional>
#include <string_view>

namespace murmel {

enum class UtteranceStage : std::uint8_t { Recording, Finalizing, Cleaning, Inserting, Done, Failed, Interrupted };

// "recording", "finalizing", "cleaning", "inserting", "done", "failed", "interrupted"
std::string_view to_string(UtteranceStage stage);
// Exact, case-sensitive match of a stored text.
std::optional<UtteranceStage> parse_utterance_stage(std::string_view text);
// Done, Failed and Interrupted end a row; the others are under way.
bool is_finished(UtteranceStage stage);

}  // namespace murmel
