/*
 * Filters a signal by an impulse response, block by block, by multiplying spectra. The constructor
 * stores the transform of each partition of the response; process() transforms the newest input,
 * pairs stored input spectra with the partitions of matching age and inverts the sum once. State
 * carries over between calls, so each channel needs its own convolver and its blocks in order.
 */
#include "framework/audio/dsp/convolver/convolver.h"

#include <kiss_fftr.h>

#include <algorithm>

#include "framework/base/fatal.h"

namespace vesk_audio {

namespace {
constexpr std::size_t N = kConvolverBlock;
constexpr std::size_t kFftSize = 2 * N;

struct FftConfigFree {
  void operator()(kiss_fftr_state* cfg) const { kiss_fftr_free(cfg); }
};
using FftConfig = std::unique_ptr<kiss_fftr_state, FftConfigFree>;

FftConfig make_fft(bool inverse) {
  FftConfig cfg(kiss_fftr_alloc(static_cast<int>(kFftSize), inverse ? 1 : 0, nullptr, nullptr));
  if (!cfg) vesk::fatal("vesk_audio::ChannelConvolver: out of memory for the FFT");
  return cfg;
}

// Relies on std::complex<float> and kiss_fft_cpx both being two floats, real part first.
kiss_fft_cpx* as_cpx(std::complex<float>* bins) { return reinterpret_cast<kiss_fft_cpx*>(bins); }
}  // namespace

struct ChannelConvolver::Fft {
  FftConfig forward = make_fft(false);
  FftConfig inverse = make_fft(true);
};

ChannelConvolver::ChannelConvolver(std::span<const float> impulse)
    : fft_(std::make_unique<Fft>()), input_(kFftSize, 0.0f), output_(kFftSize, 0.0f) {
  if (impulse.empty()) vesk::fatal("vesk_audio::ChannelConvolver: an impulse response without taps");
  // Rounds up: 300 taps give (300 + 127) / 128 = 3 partitions, the last holding 44 taps.
  const std::size_t parts = (impulse.size() + N - 1) / N;
  filter_.assign(parts * bins(), {});
  history_.assign(parts * bins(), {});
  accumulator_.assign(bins(), {});
  std::vector<float> block(kFftSize, 0.0f);
  for (std::size_t p = 0; p < parts; ++p) {
    // The second half must stay zero to keep the last N outputs of process() free of circular
    // wrap-around.
    std::fill(block.begin(), block.end(), 0.0f);
    const std::size_t from = p * N;
    const std::size_t count = std::min(N, impulse.size() - from);
    std::copy_n(impulse.begin() + static_cast<std::ptrdiff_t>(from), count, block.begin());
    kiss_fftr(fft_->forward.get(), block.data(), as_cpx(filter_.data() + p * bins()));
  }
}

// Defined here, where Fft is complete, as unique_ptr needs for deletion.
ChannelConvolver::~ChannelConvolver() = default;
ChannelConvolver::ChannelConvolver(ChannelConvolver&&) noexcept = default;
ChannelConvolver& ChannelConvolver::operator=(ChannelConvolver&&) noexcept = default;

void ChannelConvolver::process(std::span<const float, kQuantumFrames> input, std::span<float, kQuantumFrames> wet) {
  const std::size_t B = history_.size() / bins();
  const std::size_t P = partitions();
  std::copy(input_.begin() + N, input_.end(), input_.begin());
  std::copy(input.begin(), input.end(), input_.begin() + N);
  newest_ = (newest_ + 1) % B;
  kiss_fftr(fft_->forward.get(), input_.data(), as_cpx(history_.data() + newest_ * bins()));
  std::fill(accumulator_.begin(), accumulator_.end(), std::complex<float>{});
  for (std::size_t i = 0; i < std::min(B, P); ++i) {
    // Adding B keeps the unsigned index from wrapping: with B = 3 and newest_ = 1, i = 0, 1, 2
    // picks slots 1, 0, 2.
    const std::complex<float>* spectrum = history_.data() + ((B + newest_ - i) % B) * bins();
    const std::complex<float>* part = filter_.data() + i * bins();
    for (std::size_t k = 0; k < bins(); ++k) accumulator_[k] += spectrum[k] * part[k];
  }
  accumulator_.front().imag(0.0f);
  accumulator_.back().imag(0.0f);
  kiss_fftri(fft_->inverse.get(), as_cpx(accumulator_.data()), output_.data());
  // A kiss_fft forward and inverse pair scales by 2N, which this undoes.
  constexpr float kScale = 1.0f / static_cast<float>(kFftSize);
  for (std::size_t i = 0; i < N; ++i) wet[i] = output_[N + i] * kScale;
}

}  // namespace vesk_audio
