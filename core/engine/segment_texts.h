#pragma once
// The texts of an utterance's segments, in segment order, filled by the segment tasks as they
// finish (in any order), and the joins that turn the leading ones into live text.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/segment/join.h"

namespace murmel {

// Entry i belongs to segment i: none until its transcription succeeds, then its text.
class SegmentTexts {
 public:
  // Appends an empty entry and returns its index.
  std::size_t add();
  // Sets the entry of `index` (once; the engine writes each entry at most once).
  void set(std::size_t index, std::string text);
  std::vector<std::optional<std::string>> snapshot() const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::optional<std::string>> texts_;
};

// The texts of the leading segments that have one, stopping at the first without, joined with
// join_spaced.
std::string leading_segment_text(const SegmentTexts& texts);

}  // namespace murmel
