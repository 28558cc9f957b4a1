#include "core/learn/edit_script.h"

#include <algorithm>

#include "core/learn/tokenize.h"

namespace murmel {

namespace {

// L(i, j): the length of a longest common subsequence of old[i..] and new[j..]. The lengths fit
// 16 bits because both lists are at most MAX_LEARN_TOKENS long.
class LcsTable {
 public:
  LcsTable(std::span<const std::string> a, std::span<const std::string> b)
      : columns_(b.size() + 1), cells_((a.size() + 1) * (b.size() + 1), 0) {
    for (std::size_t i = a.size(); i-- > 0;) {
      for (std::size_t j = b.size(); j-- > 0;) {
        cells_[i * columns_ + j] = a[i] == b[j] ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1)
                                                : std::max(at(i + 1, j), at(i, j + 1));
      }
    }
  }
  std::uint16_t at(std::size_t i, std::size_t j) const { return cells_[i * columns_ + j]; }

 private:
  std::size_t columns_;
  std::vector<std::uint16_t> cells_;
};

static_assert(MAX_LEARN_TOKENS < 0xFFFF, "the comparison table holds 16-bit lengths");

bool comparable(std::span<const std::string> a, std::span<const std::string> b) {
  return a.size() <= MAX_LEARN_TOKENS && b.size() <= MAX_LEARN_TOKENS;
}

}  // namespace

std::vector<EditOp> edit_script(std::span<const std::string> old_tokens, std::span<const std::string> new_tokens) {
  std::vector<EditOp> ops;
  if (!comparable(old_tokens, new_tokens)) return ops;
  const LcsTable table(old_tokens, new_tokens);
  const std::size_t n = old_tokens.size();
  const std::size_t m = new_tokens.size();
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && old_tokens[i] == new_tokens[j]) {
      ops.push_back({EditKind::Equal, i++, j++});
    } else if (j < m && (i >= n || table.at(i, j + 1) >= table.at(i + 1, j))) {
      ops.push_back({EditKind::Insert, j++, 0});
    } else {
      ops.push_back({EditKind::Delete, i++, 0});
    }
  }
  return ops;
}

std::vector<LearnCandidate> find_candidates(std::span<const std::string> old_tokens,
                                            std::span<const std::string> new_tokens) {
  std::vector<LearnCandidate> candidates;
  std::vector<std::string> deleted;
  std::vector<std::string> inserted;
  auto close_runs = [&] {
    const auto fits = [](std::size_t size) { return size >= 1 && size <= MAX_CANDIDATE_TOKENS; };
    if (fits(deleted.size()) && fits(inserted.size())) {
      LearnCandidate candidate{join_phrase(deleted), join_phrase(inserted)};
      if (candidate.inserted != candidate.corrected) candidates.push_back(std::move(candidate));
    }
    deleted.clear();
    inserted.clear();
  };
  for (const EditOp& op : edit_script(old_tokens, new_tokens)) {
    switch (op.kind) {
      case EditKind::Equal:
        close_runs();
        break;
      case EditKind::Delete:
        deleted.push_back(old_tokens[op.index]);
        break;
      case EditKind::Insert:
        inserted.push_back(new_tokens[op.index]);
        break;
    }
  }
  close_runs();
  return candidates;
}

}  // namespace murmel
