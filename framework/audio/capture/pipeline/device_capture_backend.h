#pragma once
// The capture backend over an audio device facility: it opens the device on a capture thread,
// shares two lock-free rings with the real-time callback, and turns what the callback left into
// 16 kHz (or any requested rate) blocks and markers when the owner asks for the next chunk.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "framework/audio/capture/capture_backend.h"
#include "framework/audio/capture/capture_shared.h"
#include "framework/audio/capture/device/capture_thread.h"
#include "framework/audio/capture/device/device_resolution.h"
#include "framework/audio/device/facility.h"
#include "framework/audio/dsp/resample/resampler.h"
#include "framework/audio/ring/spsc_ring.h"

namespace vesk_audio {

struct DeviceBackendOptions {
  // How long prepare waits for the capture thread's answer before it lets the thread go.
  std::chrono::milliseconds setup_limit{5000};
  ResamplerFactory make_resampler = make_speex_resampler;
};

class DeviceCaptureBackend final : public CaptureBackend {
 public:
  explicit DeviceCaptureBackend(std::shared_ptr<AudioHost> host, DeviceBackendOptions options = {});
  ~DeviceCaptureBackend() override;
  DeviceCaptureBackend(const DeviceCaptureBackend&) = delete;
  DeviceCaptureBackend& operator=(const DeviceCaptureBackend&) = delete;

  std::expected<std::vector<CaptureDeviceInfo>, CaptureError> capture_list_devices() const override;
  std::uint8_t capture_access_state() const override { return access_state_; }
  void capture_set_access_state(std::uint8_t state) override { access_state_ = state; }
  std::expected<PreparedCapture, CaptureError> capture_prepare(const CaptureConfig& config) override;
  std::expected<std::uint32_t, CaptureError> capture_start() override;
  void capture_stop() override;
  void capture_release() override;
  std::uint8_t capture_status() const override;
  std::optional<CaptureChunk> capture_next_chunk() override;
  InputLevel capture_level() const override { return level_; }
  CaptureCounters capture_counters() const override;
  void capture_set_waker(std::optional<vesk::Waker> waker) override;

 private:
  // One drain of both rings. Not an operation of its own: the next chunk runs it when the queue
  // is empty, and release runs it before closing.
  void capture_pump();

  struct Converter {
    std::unique_ptr<Resampler> resampler;
    std::vector<float> pending;  // less than one chunk between calls
    std::vector<float> output;
    std::uint64_t delay_left = 0;
    std::uint64_t fed_frames = 0;
    std::uint64_t produced_frames = 0;
  };
  struct Pipeline {
    std::optional<Converter> converter;
    RingConsumer<float> samples;
    RingConsumer<BlockEvent> events;
    std::shared_ptr<CaptureShared> shared;
    std::uint64_t last_xruns = 0;
    std::uint32_t last_reroutes = 0;
    std::uint32_t device_rate = 0;
  };
  struct CaptureThread {
    std::shared_ptr<CaptureStopFlag> stop;
    std::thread thread;
  };

  static constexpr std::uint8_t kAssemblerFresh = 0;  // open, no non-zero sample yet
  static constexpr std::uint8_t kAssemblerOpen = 1;
  static constexpr std::uint8_t kAssemblerClosed = 2;

  std::expected<InputCallbackState, CaptureError> build_pipeline(const CaptureConfig& config, std::uint32_t device_rate,
                                                                 std::uint16_t channels);
    void close_sessions_and_pipeline();
  void close_pipeline();
  void stop_capture_thread();
  void take_access_loss();

  // Pump pieces.
  void handle_audio_event(const BlockEvent& event);
  void convert_event(const RingConsumer<float>::Regions& samples, std::uint32_t session);
  std::optional<ResampleStep> run_chunk(Converter& converter, std::size_t frames, std::uint64_t owed_total);
  void reset_converter(Converter& converter);
  void flush_converter();
  void report_converter_failure(std::uint32_t session, std::uint64_t lost);
  void finish_sessions(std::uint32_t upto);
  void append_to_block(std::span<const float> samples);
  void emit_block();
  std::uint64_t owed_frames(std::uint64_t fed) const;
  std::uint32_t target_rate() const { return delivered_rate_; }

  std::shared_ptr<AudioHost> host_;
  DeviceBackendOptions options_;

  std::vector<float> block_;
  std::uint32_t block_frames_ = 0;
  std::deque<CaptureChunk> queue_;
  std::uint64_t session_frames_ = 0;
  InputLevel level_;
  std::uint64_t frames_delivered_ = 0;
  std::uint32_t delivered_rate_ = 0;
  std::uint32_t block_session_ = 0;

  std::optional<Pipeline> pipeline_;

  std::uint64_t next_frame_ = 0;
  std::uint64_t zero_run_ = 0;
  std::uint32_t assembler_session_ = 0;
  std::uint8_t assembler_state_ = kAssemblerClosed;

  std::uint64_t total_captured_ = 0;
  std::uint64_t total_dropped_ = 0;
  std::uint64_t total_xruns_ = 0;
  std::uint64_t gaps_ = 0;
  std::uint64_t resample_failures_ = 0;

  std::optional<vesk::Waker> waker_;
  std::uint32_t session_ = 0;
  std::uint32_t next_to_finish_ = 1;
  bool active_ = false;
  bool access_lost_ = false;
  std::optional<CaptureThread> thread_;
  std::uint8_t access_state_ = kAccessUnknown;
};

}  // namespace vesk_audio
