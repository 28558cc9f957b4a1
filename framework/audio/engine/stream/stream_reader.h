#pragma once
// A voice source fed live by another thread through a ring of interleaved samples at the engine
// rate. The audio thread copies what it needs into a local buffer of fixed size, so it can read
// a few frames around the play position for interpolation without waiting.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/audio/engine/mix_records.h"
#include "framework/audio/ring/spsc_ring.h"

namespace vesk_audio {

// Shared by the feeding thread and the reader.
struct StreamShared {
  std::atomic<bool> producer_finished{false};
  std::atomic<std::uint64_t> underruns{0};
};

enum class StreamStatus : std::uint8_t {
  Rendered,
  Underrun,  // not enough data yet: silence, and the voice waits
  Finished,  // the producer is done and every frame was played
};

class StreamReader {
 public:
  // `local_frames` is the size of the local buffer; it is raised to what one quantum at the
  // highest rate needs.
  StreamReader(RingConsumer<float> ring, std::uint64_t channels, std::uint64_t local_frames,
               std::shared_ptr<StreamShared> shared);

  // Renders one quantum at a rate gliding from r0 to r1 into left (and right for 2 or more
  // channels); both are silent unless the status is Rendered.
  StreamStatus render(double r0, double r1, std::span<float, kQuantumFrames> left,
                      std::span<float, kQuantumFrames> right);

  std::uint64_t channels() const { return channels_; }
  double position() const { return position_; }
  bool started() const { return started_; }

 private:
  std::uint64_t buffered_frames() const { return filled_ / channels_; }
  float frame_sample(std::int64_t k, std::uint64_t c) const;

  RingConsumer<float> ring_;
  std::vector<float> local_;  // sized once, never grown
  std::uint64_t filled_ = 0;  // samples of `local_` in use, from the front
  std::uint64_t channels_ = 1;
  std::uint64_t consumed_ = 0;  // frames dropped from the front so far
  double position_ = 0.0;
  bool started_ = false;
  std::shared_ptr<StreamShared> shared_;
};

// The feeding side of a new stream and the reader to put in a voice.
struct StreamFeed {
  RingProducer<float> ring;
  std::shared_ptr<StreamShared> shared;
};
std::pair<StreamFeed, StreamReader> make_stream(std::uint64_t channels, std::uint64_t ring_frames);

}  // namespace vesk_audio
