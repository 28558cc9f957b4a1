#pragma once
// The durations of one utterance that its final history row keeps, in whole milliseconds.
#include <cstdint>
#include <optional>

namespace murmel {

struct UtteranceTimings {
  std::optional<std::uint64_t> release_to_final_ms;  // key release to final transcript
  std::optional<std::uint64_t> cleanup_ms;           // final transcript to cleanup finished
  std::optional<std::uint64_t> insert_ms;            // cleanup finished to insertion finished
  std::optional<std::uint64_t> total_ms;             // key release to done or failed
  // Recording length: from the key times at key up, later replaced by the recorded sample count / 16.
  std::uint64_t audio_ms = 0;

  bool operator==(const UtteranceTimings&) const = default;
};

}  // namespace murmel
