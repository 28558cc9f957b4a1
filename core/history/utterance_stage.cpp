#include "core/history/utterance_stage.h"

#include <array>

namespace murmel {

namespace {
constexpr std::array<std::string_view, 7> kStageNames{"recording", "finalizing", "cleaning",   "inserting",
                                                      "done",      "failed",     "interrupted"};
}

std::string_view to_string(UtteranceStage stage) { return kStageNames.at(static_cast<std::size_t>(stage)); }

std::optional<UtteranceStage> parse_utterance_stage(std::string_view text) {
  for (std::size_t i = 0; i < kStageNames.size(); ++i) {
    if (kStageNames[i] == text) return static_cast<UtteranceStage>(i);
  }
  return std::nullopt;
}

bool is_finished(UtteranceStage stage) {
  return stage == UtteranceStage::Done || stage == UtteranceStage::Failed || stage == UtteranceStage::Interrupted;
}

}  // namespace murmel
