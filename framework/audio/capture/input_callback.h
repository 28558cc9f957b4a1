#pragma once
// The real-time half of capture: the data callback that turns the device's interleaved buffers
// into mono samples in the sample ring, with the events that say whose they are, and the error
// callback that records stream faults. Neither allocates, frees, locks or waits.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "framework/audio/capture/capture_shared.h"
#include "framework/audio/capture/config.h"
#include "framework/audio/capture/facility_error.h"
#include "framework/audio/ring/spsc_ring.h"

namespace vesk_audio {

// Owned by the data callback once the stream is built; no other thread touches it.
struct InputCallbackState {
  std::vector<float> pre_roll;  // history kept while idle, allocated once
  std::size_t pre_roll_write = 0;
  std::size_t pre_roll_fill = 0;
  std::optional<BlockEvent> pending_end;  // a session end that did not fit the event ring yet
  RingProducer<float> samples;
  RingProducer<BlockEvent> events;
  std::shared_ptr<CaptureShared> shared;
  std::uint64_t channels = 1;
  std::uint64_t position = 0;  // the current session's next frame, in device frames
  ChannelMix channel_mix;
  std::uint32_t session = 0;  // the session being served; 0 idle
};

// One instance per sample format, so the inner loops carry no per-sample dispatch. Supported:
// int8_t, int16_t, int32_t, uint8_t, uint16_t, float, double.
template <class Sample>
void on_input_buffer(InputCallbackState& state, std::span<const Sample> buffer);

extern template void on_input_buffer<std::int8_t>(InputCallbackState&, std::span<const std::int8_t>);
extern template void on_input_buffer<std::int16_t>(InputCallbackState&, std::span<const std::int16_t>);
extern template void on_input_buffer<std::int32_t>(InputCallbackState&, std::span<const std::int32_t>);
extern template void on_input_buffer<std::uint8_t>(InputCallbackState&, std::span<const std::uint8_t>);
extern template void on_input_buffer<std::uint16_t>(InputCallbackState&, std::span<const std::uint16_t>);
extern template void on_input_buffer<float>(InputCallbackState&, std::span<const float>);
extern template void on_input_buffer<double>(InputCallbackState&, std::span<const double>);

// One sample as a float in [-1, 1).
inline float sample_to_f32(std::int8_t x) { return static_cast<float>(x) * 0x1p-7f; }
inline float sample_to_f32(std::int16_t x) { return static_cast<float>(x) * 0x1p-15f; }
inline float sample_to_f32(std::int32_t x) { return static_cast<float>(x) * 0x1p-31f; }
inline float sample_to_f32(std::uint8_t x) { return static_cast<float>(static_cast<int>(x) - 128) * 0x1p-7f; }
inline float sample_to_f32(std::uint16_t x) { return static_cast<float>(static_cast<int>(x) - 32768) * 0x1p-15f; }
inline float sample_to_f32(float x) { return x; }
inline float sample_to_f32(double x) { return static_cast<float>(x); }

// Records a stream fault, an xrun or a reroute and wakes the registered waker; a refused
// real-time priority records and wakes nothing.
void on_stream_error(CaptureShared& shared, FacilityError error);

}  // namespace vesk_audio
