#pragma once
// The audio device facility as the program sees it: a host that lists devices and reads their
// default configuration, and input and output streams built from a configuration, a sample
// format and two callbacks. Each sound system (PulseAudio, the in-process host of the tests)
// implements it; a host without an output side keeps the defaults, which offer no output.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/audio/capture/facility_error.h"

namespace vesk_audio {

// In the order of their codes.
enum class SampleFormat : std::uint8_t {
  I8, I16, I24, I32, I64, U8, U16, U24, U32, U64, F32, F64, DsdU8, DsdU16, DsdU32,
};

std::string_view sample_format_name(SampleFormat format);
// Bytes of one sample; 0 for the formats the program never opens a stream with.
std::size_t sample_format_bytes(SampleFormat format);

struct BufferSizeRange {
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  bool operator==(const BufferSizeRange&) const = default;
};

// A device's default configuration in one direction: its nominal rate, channels and sample format.
struct DeviceFormat {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  SampleFormat format = SampleFormat::F32;
  std::optional<BufferSizeRange> buffer_sizes;  // when the device reports one
  bool operator==(const DeviceFormat&) const = default;
};
using InputConfig = DeviceFormat;
using OutputConfig = DeviceFormat;

struct StreamConfig {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::optional<std::uint32_t> buffer_frames;  // none: the device's default buffer size
  bool operator==(const StreamConfig&) const = default;
};

// One buffer of interleaved samples in the stream's format.
struct InputBuffer {
  const void* data = nullptr;
  std::size_t samples = 0;
};

// One device buffer to fill completely, interleaved, in the format the stream was built with.
struct OutputBuffer {
  void* data = nullptr;
  std::size_t samples = 0;
};

// Called on the facility's audio thread, one buffer at a time.
using InputDataCallback = std::move_only_function<void(const InputBuffer&)>;
// Called on the facility's real-time thread whenever the device wants more sound.
using OutputDataCallback = std::move_only_function<void(const OutputBuffer&)>;
// Called on the audio thread or another of the facility's threads.
using StreamErrorCallback = std::move_only_function<void(FacilityError)>;

// Dropping the stream stops it and releases the device and both callbacks.
class InputStream {
 public:
  virtual ~InputStream() = default;
  virtual std::expected<void, FacilityError> play() = 0;
};

// Dropping the stream stops it (no data callback runs afterwards) and releases both callbacks.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual std::expected<void, FacilityError> play() = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // The device's identifier within its host; an empty text means it has none.
  virtual std::expected<std::string, FacilityError> identifier() const = 0;
  virtual std::expected<std::string, FacilityError> name() const = 0;
  virtual bool supports_input() const = 0;
  virtual std::expected<InputConfig, FacilityError> default_input_config() const = 0;
  virtual std::expected<std::unique_ptr<InputStream>, FacilityError> build_input_stream(
      const StreamConfig& config, SampleFormat format, InputDataCallback data, StreamErrorCallback error) = 0;

  virtual bool supports_output() const { return false; }
  virtual std::expected<OutputConfig, FacilityError> default_output_config() const;
  virtual std::expected<std::unique_ptr<OutputStream>, FacilityError> build_output_stream(
      const StreamConfig& config, SampleFormat format, OutputDataCallback data, StreamErrorCallback error);
};

class AudioHost {
 public:
  virtual ~AudioHost() = default;
  // The word before the colon of this host's device ids.
  virtual std::string_view host_name() const = 0;
  // Null when there is no default input device.
  virtual std::shared_ptr<AudioDevice> default_input_device() const = 0;
  // Null when there is no default output device.
  virtual std::shared_ptr<AudioDevice> default_output_device() const { return nullptr; }
  virtual std::expected<std::vector<std::shared_ptr<AudioDevice>>, FacilityError> devices() const = 0;
};

}  // namespace vesk_audio
