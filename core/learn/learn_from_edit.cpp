#include "core/learn/learn_from_edit.h"

#include <utility>

#include "core/learn/edit_script.h"
#include "core/learn/tokenize.h"

namespace murmel {

std::optional<LearnResult> learn_from_field(const PendingLearn& pending, const vesk_platform::FieldContext& field,
                                            const Settings& current) {
  if (!field.leading_text || field.target.app_id != pending.app_id) return std::nullopt;
  const std::vector<std::string> old_tokens = tokenize_for_learning(pending.inserted_text);
  std::vector<std::string> new_tokens = tokenize_for_learning(*field.leading_text);
  if (old_tokens.size() > MAX_LEARN_TOKENS || new_tokens.size() > MAX_LEARN_TOKENS) return std::nullopt;
  // A read cut at the limit may end inside a word; that piece is not what the user wrote.
  if (field.leading_truncated && !new_tokens.empty()) new_tokens.pop_back();
  const std::vector<LearnCandidate> candidates = find_candidates(old_tokens, new_tokens);
  if (candidates.empty()) return std::nullopt;
  return learn_candidates(current, pending.app_id, candidates);
}

std::optional<LearnResult> learn_from_edit(std::optional<PendingLearn>& pending,
                                           vesk_platform::TextInserter& inserter, const Settings& current) {
  if (!pending) return std::nullopt;
  const PendingLearn note = std::move(*pending);
  pending.reset();
  const auto field = inserter.read_field_context(vesk_platform::ContextRequest::leading(LEARN_READ_CHARS));
  if (!field) return std::nullopt;
  return learn_from_field(note, *field, current);
}

}  // namespace murmel
