/*
 * Wraps one mono libspeexdsp converter so that each call feeds it exactly one chunk. The factory
 * checks the rates and creates the library state, then hands it to the class, which owns it from
 * then on. The filter history inside that state runs on from call to call until a reset, so one
 * instance serves one stream.
 */
#include <speex/speex_resampler.h>

#include <memory>
#include <vector>

#include "framework/audio/dsp/resample/resampler.h"

namespace vesk_audio {
namespace {

// Quality 5 keeps the speech band flat to well within the levels the engine measures, at a
// fraction of a percent of one core per stream.
constexpr int kQuality = 5;

// Lets unique_ptr free the C state on every path, including the factory's early returns.
struct SpeexDestroy {
  void operator()(SpeexResamplerState* state) const { speex_resampler_destroy(state); }
};
using SpeexState = std::unique_ptr<SpeexResamplerState, SpeexDestroy>;

class SpeexResampler : public Resampler {
 public:
  // Rounds the output share up in 64-bit arithmetic, so chunk times rate cannot overflow 32 bits.
  // For 480 frames from 48000 to 16000 Hz the share is 160 and the bound 162. The division needs a
  // nonzero in_rate, which the factory has checked.
  SpeexResampler(SpeexState state, std::uint32_t in_rate, std::uint32_t out_rate, std::size_t chunk)
        : state_(std::move(state)), chunk_(chunk), scratch_(chunk, 0.0f) {
    // One more than the exact share, plus the filter's own rounding of phase at chunk edges.
    max_output_ = static_cast<std::size_t>((static_cast<std::uint64_t>(chunk) * out_rate + in_rate - 1) / in_rate) + 2;
  }

  std::size_t input_chunk() const override { return chunk_; }
  std::size_t max_output() const override { return max_output_; }

  std::expected<ResampleStep, std::string> process(std::span<const float> input, std::span<float> output) override {
    // Both size checks come before the library call, so a refused call leaves the filter history
    // as it was.
    if (input.size() > chunk_) return std::unexpected("more than one input chunk");
    if (output.size() < max_output_) return std::unexpected("output buffer too small");
    const float* feed = input.data();
    // Only a short chunk is copied; a full one is read in place. The fill clears samples left in
    // the scratch buffer by an earlier short chunk.
    if (input.size() < chunk_) {
      std::copy(input.begin(), input.end(), scratch_.begin());
      std::fill(scratch_.begin() + static_cast<std::ptrdiff_t>(input.size()), scratch_.end(), 0.0f);
      feed = scratch_.data();
    }
    spx_uint32_t in_len = static_cast<spx_uint32_t>(chunk_);
    spx_uint32_t out_len = static_cast<spx_uint32_t>(output.size());
    // The library overwrites both lengths with the frames it really consumed and wrote, which is
    // why they are compared and returned afterwards.
    const int err = speex_resampler_process_float(state_.get(), 0, feed, &in_len, output.data(), &out_len);
    if (err != RESAMPLER_ERR_SUCCESS) return std::unexpected(std::string(speex_resampler_strerror(err)));
    if (in_len != chunk_) return std::unexpected("the converter left input unconsumed");
    return ResampleStep{input.size(), out_len};
  }

  std::size_t output_delay() const override {
    return static_cast<std::size_t>(speex_resampler_get_output_latency(state_.get()));
  }

  void reset() override {
    speex_resampler_reset_mem(state_.get());
  }

 private:
  SpeexState state_;
  std::size_t chunk_;
  std::size_t max_output_ = 0;
  std::vector<float> scratch_;
};

}  // namespace

std::expected<std::unique_ptr<Resampler>, std::string> make_speex_resampler(std::uint32_t input_rate,
                                                                            std::uint32_t output_rate,
                                                                            std::size_t input_chunk) {
  if (input_rate == 0 || output_rate == 0 || input_chunk == 0) return std::unexpected("rates and chunk must be positive");
  int err = RESAMPLER_ERR_SUCCESS;
  SpeexState state(speex_resampler_init(1, input_rate, output_rate, kQuality, &err));
  if (!state || err != RESAMPLER_ERR_SUCCESS) return std::unexpected(std::string(speex_resampler_strerror(err)));
  return std::make_unique<SpeexResampler>(std::move(state), input_rate, output_rate, input_chunk);
}

}  // namespace vesk_audio
