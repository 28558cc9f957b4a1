#pragma once
// Turning the replacements found in an edited field into vocabulary entries.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/learn/edit_script.h"
#include "core/settings/settings.h"

namespace murmel {

// A new record for the service to save and apply, and the terms to announce, in order.
struct LearnResult {
  Settings settings;
  std::vector<std::string> announced;
  bool operator==(const LearnResult&) const = default;
};

// The notice for a learned term: learned "‹term›" from your edits
std::string learned_notice(std::string_view term);

// Applies `candidates` in order to a copy of `current`: an entry whose term is the corrected
// phrase gains the inserted phrase as a spoken form and one occurrence; otherwise a new learned
// entry (occurrences 1, confidence 0.5) is appended, in the category of the application's style.
// A learned or context entry seen once before and not fully trusted is announced.
LearnResult learn_candidates(const Settings& current, std::string_view app_id,
                             std::span<const LearnCandidate> candidates);

}  // namespace murmel
