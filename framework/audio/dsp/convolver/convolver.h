#pragma once
// Uniformly partitioned overlap-save convolution in 128-frame blocks: one forward and one inverse
// real FFT of 256 per block, plus one complex multiply-add per partition of the response. The
// response is cut into blocks of 128 from its first sample; the last block is zero-padded.
#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "framework/audio/engine/mix_records.h"

namespace vesk_audio {

inline constexpr std::size_t kConvolverBlock = kQuantumFrames;

class ChannelConvolver {
 public:
  // At least one tap; allocates everything processing needs.
  explicit ChannelConvolver(std::span<const float> impulse);
  ~ChannelConvolver();
  ChannelConvolver(ChannelConvolver&&) noexcept;
  ChannelConvolver& operator=(ChannelConvolver&&) noexcept;

  std::size_t partitions() const { return filter_.size() / bins(); }
  // Filters one block of dry input into `wet`.
  void process(std::span<const float, kQuantumFrames> input, std::span<float, kQuantumFrames> wet);

 private:
  struct Fft;
  static constexpr std::size_t bins() { return kConvolverBlock + 1; }

  std::unique_ptr<Fft> fft_;
  std::vector<float> input_;                    // 2N samples: the last block and this one
  std::vector<std::complex<float>> history_;    // B spectra of N + 1 bins
  std::size_t newest_ = 0;
  std::vector<std::complex<float>> filter_;     // P partitions of N + 1 bins
  std::vector<std::complex<float>> accumulator_;
  std::vector<float> output_;                   // 2N samples
};

}  // namespace vesk_audio
