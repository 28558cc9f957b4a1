#pragma once
// The note the dictation service keeps of its last insertion, to learn from later edits.
#include <chrono>
#include <cstddef>
#include <string>

namespace murmel {

// How long after an insertion the field is read back (unless the next dictation starts sooner).
inline constexpr std::chrono::seconds LEARN_DELAY{20};
// The most characters of the field's text the read-back asks for.
inline constexpr std::size_t LEARN_READ_CHARS = 4000;

struct PendingLearn {
  std::string app_id;  // the application the text was inserted into
  std::string inserted_text;
  std::chrono::steady_clock::time_point inserted_at;
  bool operator==(const PendingLearn&) const = default;
};

// The moment from which the service's loop runs the learning step for `pending`.
inline std::chrono::steady_clock::time_point learn_due_at(const PendingLearn& pending) {
  return pending.inserted_at + LEARN_DELAY;
}

}  // namespace murmel
