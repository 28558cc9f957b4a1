/*
 * Keeps the segment texts behind one mutex, so that entries can be filled in any order while the
 * join works on a copied snapshot without holding the lock.
 */
#include "core/engine/segment_texts.h"

namespace murmel {

std::size_t SegmentTexts::add() {
  std::lock_guard lock(mutex_);
  texts_.emplace_back();
  return texts_.size() - 1;
}

void SegmentTexts::set(std::size_t index, std::string text) {
  std::lock_guard lock(mutex_);
  // An index that add() has not handed out is ignored.
  if (index < texts_.size()) texts_[index] = std::move(text);
}

std::vector<std::optional<std::string>> SegmentTexts::snapshot() const {
  std::lock_guard lock(mutex_);
  return texts_;
}

std::size_t SegmentTexts::size() const {
  std::lock_guard lock(mutex_);
  return texts_.size();
}

std::string leading_segment_text(const SegmentTexts& texts) {
  std::vector<std::string> leading;
  for (auto& text : texts.snapshot()) {
    if (!text) break;
    leading.push_back(std::move(*text));
  }
  return join_spaced(leading);
}

}  // namespace murmel
