#pragma once
// The user's dictionary in cleanup: recognised spoken forms become the user's spelling, and the
// most trusted terms are offered to the language model and the speech service.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings.h"

namespace murmel {

// The most terms `prompt_vocabulary` returns.
inline constexpr std::size_t PROMPT_VOCABULARY_CAP = 100;

// Entries the user made or shares with a team always count; learned ones once they were seen
// twice or are fully trusted.
bool is_active(const VocabEntry& entry);

// Replaces every spoken form and every term of the active entries by the entry's replacement (or
// its term), longest form first, scanning the text once from the left. Forms with ASCII letters
// match case-insensitively and only as whole words; other forms match exactly anywhere.
std::string apply_vocabulary(std::string_view text, const std::vector<VocabEntry>& entries);

// The terms of at most 100 active entries, most confident first, then most often seen; ties keep
// the list order.
std::vector<std::string> prompt_vocabulary(const std::vector<VocabEntry>& entries);

}  // namespace murmel
