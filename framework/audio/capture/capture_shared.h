#pragma once
// What a capture stream's callbacks share with the backend that consumes them: nothing but
// atomics, so the audio thread never takes a lock.
#include <atomic>
#include <cstdint>

#include "framework/audio/ring/atomic_waker.h"

namespace vesk_audio {

enum class StreamFault : std::uint8_t { NoFault = 0, Failed = 1, Denied = 2 };

struct CaptureShared {
  std::atomic<std::uint64_t> frames_captured{0};  // device frames written into the sample ring
  std::atomic<std::uint64_t> frames_dropped{0};   // device frames thrown away for lack of room
  std::atomic<std::uint64_t> xruns{0};
  AtomicWaker waker;                              // woken after each recorded fault
  std::atomic<std::uint32_t> session{0};          // the session the audio thread serves; 0 idle
  std::atomic<std::uint32_t> reroutes{0};
  std::atomic<std::uint8_t> in_callback{0};       // 1 while a data callback runs
  std::atomic<std::uint8_t> stream_fault{0};      // a StreamFault; the first fault written stays
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<std::uint8_t>::is_always_lock_free);

// One entry of the event ring: which session, stream position and sample count a stretch of the
// sample ring belongs to, or the end of a session.
struct BlockEvent {
  static constexpr std::uint8_t kAudioBlock = 0;
  static constexpr std::uint8_t kPreRollBlock = 1;  // the history handed over at a start, at position 0
  static constexpr std::uint8_t kSessionEnd = 2;

  std::uint64_t position = 0;  // first frame of the block, or the session's final position
  std::uint32_t session = 0;
  std::uint32_t frames = 0;  // 0 for a session end
  std::uint8_t kind = kAudioBlock;

  bool operator==(const BlockEvent&) const = default;
};

}  // namespace vesk_audio
