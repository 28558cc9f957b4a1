#pragma once
// Text shortcuts: a dictation that says a snippet's trigger is replaced by its expansion.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings.h"

namespace murmel {

// The letters and digits of `text`, lower-cased, in order; spaces, punctuation and symbols are
// dropped, so "My, address!" and "my address" have the same key.
std::string snippet_key(std::string_view text);

// The expansion of the first snippet whose trigger has the same key as `text`.
std::optional<std::string> match_snippet(std::string_view text, const std::vector<Snippet>& snippets);

}  // namespace murmel
