#pragma once
// Comparing the tokens that were inserted with the tokens the field holds now, and finding the
// short replacements the user made.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace murmel {

// A text of more tokens than this is not compared; it bounds the quadratic comparison table.
inline constexpr std::size_t MAX_LEARN_TOKENS = 600;
// A replacement teaches only when each side has 1 to this many tokens.
inline constexpr std::size_t MAX_CANDIDATE_TOKENS = 4;

enum class EditKind : std::uint8_t { Equal, Delete, Insert };

// Equal and Delete carry the index of an old token, Insert the index of a new one (Equal: the new
// token's index is `other`).
struct EditOp {
  EditKind kind = EditKind::Equal;
  std::size_t index = 0;
  std::size_t other = 0;
  bool operator==(const EditOp&) const = default;
};

// One replacement: the phrase that was inserted and the phrase the user put in its place.
struct LearnCandidate {
  std::string inserted;
  std::string corrected;
  bool operator==(const LearnCandidate&) const = default;
};

// The walk along a longest common subsequence of the two lists (tokens compared as exact
// texts). Where inserting and deleting tie, the insertion comes first. Either list longer than
// MAX_LEARN_TOKENS gives an empty script.
std::vector<EditOp> edit_script(std::span<const std::string> old_tokens, std::span<const std::string> new_tokens);

// The replacements of 1 to 4 tokens on each side whose joined phrases differ, in text order.
// Pure insertions and deletions teach nothing. Either list longer than MAX_LEARN_TOKENS gives
// none.
std::vector<LearnCandidate> find_candidates(std::span<const std::string> old_tokens,
                                            std::span<const std::string> new_tokens);

}  // namespace murmel
