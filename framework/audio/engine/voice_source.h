#pragma once
// What a voice plays. The audio thread never frees one: a source it is done with travels back
// through the return ring.
#include <memory>
#include <variant>

#include "framework/audio/engine/sample_data.h"
#include "framework/audio/engine/stream/stream_reader.h"

namespace vesk_audio {

struct GranularSource;
// Frees a granular source where its type is complete (the control side, off the audio thread).
struct GranularDelete {
  void operator()(GranularSource* source) const;
};
using GranularHandle = std::unique_ptr<GranularSource, GranularDelete>;

struct VoiceSource {
  // What a slot holds once its source was taken out.
  struct Empty {};
  struct Sample {
    std::shared_ptr<const SampleData> data;
    double position = 0.0;  // in frames
  };

  // Fed live by another thread.
  struct Stream {
    StreamReader reader;
  };

  // A cloud of grains over a sample; held by pointer, the grain slots being large.
  struct Granular {
    GranularHandle source;
  };

  using Kind = std::variant<Empty, Sample, Stream, Granular>;
  Kind kind;

  static VoiceSource sample(std::shared_ptr<const SampleData> data) { return {Sample{std::move(data), 0.0}}; }
  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
};

}  // namespace vesk_audio
