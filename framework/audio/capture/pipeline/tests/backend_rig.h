#pragma once
// A device capture backend over the in-process host, with one default microphone, and helpers
// to feed it signals and collect what it delivers.
#include <cmath>
#include <numbers>
#include <variant>
#include <vector>

#include "framework/audio/capture/pipeline/device_capture_backend.h"
#include "framework/audio/device/in_process_host.h"

namespace vesk_audio::testing {

struct BackendRig {
  explicit BackendRig(InputConfig mic_config = {16000, 1, SampleFormat::F32, std::nullopt},
                      DeviceBackendOptions options = {})
      : host(std::make_shared<InProcessHost>()) {
    mic = host->add_device({"mic", "Built-in Microphone", true, mic_config});
    host->set_default("mic");
    backend = std::make_unique<DeviceCaptureBackend>(host, std::move(options));
  }

  static CaptureConfig config(std::uint32_t pre_roll_ms = 0) {
    CaptureConfig c;
    c.sample_rate = 16000;
    c.block_frames = 320;
    c.buffer_ms = 2000;
    c.pre_roll_ms = pre_roll_ms;
    return c;
  }

  std::vector<CaptureChunk> drain() {
    std::vector<CaptureChunk> out;
    while (auto chunk = backend->capture_next_chunk()) out.push_back(std::move(*chunk));
    return out;
  }

  // Feeds `signal` (mono) in buffers of `frames` device frames, every channel the same.
  void feed(const std::vector<float>& signal, std::size_t frames, std::uint16_t channels = 1) {
    for (std::size_t at = 0; at < signal.size(); at += frames) {
      const std::size_t n = std::min(frames, signal.size() - at);
      std::vector<float> buffer(n * channels);
      for (std::size_t i = 0; i < n; ++i) {
        for (std::uint16_t c = 0; c < channels; ++c) buffer[i * channels + c] = signal[at + i];
      }
      EXPECT_TRUE(mic->deliver(buffer));
    }
  }

  std::shared_ptr<InProcessHost> host;
  std::shared_ptr<InProcessDevice> mic;
  std::unique_ptr<DeviceCaptureBackend> backend;
};

inline std::vector<float> sine(std::size_t frames, double hz, double rate, std::size_t from = 0) {
  std::vector<float> out(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    out[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(from + i) / rate));
  }
  return out;
}

template <class T>
std::vector<T> all_of(const std::vector<CaptureChunk>& chunks) {
  std::vector<T> out;
  for (const auto& c : chunks) {
    if (const auto* v = std::get_if<T>(&c)) out.push_back(*v);
  }
  return out;
}

// Kind numbers of the markers in order, Blocks left out.
inline std::vector<int> marker_kinds(const std::vector<CaptureChunk>& chunks) {
  std::vector<int> out;
  for (const auto& c : chunks) {
    if (auto k = marker_kind(c)) out.push_back(*k);
  }
  return out;
}

}  // namespace vesk_audio::testing
