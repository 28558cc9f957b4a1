#include "core/learn/learn_vocabulary.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <fmt/format.h>

namespace murmel {

namespace {

std::optional<AppCategory> category_of(const Settings& settings, std::string_view app_id) {
  for (const AppStyle& style : settings.app_styles) {
    if (style.app_id == app_id) return style.category;
  }
  return std::nullopt;
}

bool announces(const VocabEntry& before) {
  return (before.source == VocabSource::LearnedFromEdit || before.source == VocabSource::Context) &&
         before.occurrences == 1 && before.confidence < 1.0f;
}

}  // namespace

std::string learned_notice(std::string_view term) { return fmt::format("learned \"{}\" from your edits", term); }

LearnResult learn_candidates(const Settings& current, std::string_view app_id,
                             std::span<const LearnCandidate> candidates) {
  LearnResult result{current, {}};
  std::vector<VocabEntry>& vocabulary = result.settings.vocabulary;
  const std::optional<AppCategory> category = category_of(current, app_id);
  for (const LearnCandidate& candidate : candidates) {
    const auto found = std::find_if(vocabulary.begin(), vocabulary.end(),
                                    [&](const VocabEntry& entry) { return entry.term == candidate.corrected; });
    if (found == vocabulary.end()) {
      VocabEntry entry;
      entry.term = candidate.corrected;
      entry.spoken = {candidate.inserted};
      entry.source = VocabSource::LearnedFromEdit;
      entry.occurrences = 1;
      entry.confidence = 0.5f;
      entry.app_category = category;
      vocabulary.push_back(std::move(entry));
      continue;
    }
    VocabEntry& entry = *found;
    if (announces(entry)) result.announced.push_back(entry.term);
    if (std::find(entry.spoken.begin(), entry.spoken.end(), candidate.inserted) == entry.spoken.end()) {
      entry.spoken.push_back(candidate.inserted);
    }
    // A count that wrapped to 0 would switch a trusted learned entry off again.
    if (entry.occurrences < std::numeric_limits<std::uint32_t>::max()) ++entry.occurrences;
  }
  return result;
}

}  // namespace murmel
