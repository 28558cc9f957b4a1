/*
 * Gives sample formats their names and byte sizes, and supplies the AudioDevice output methods
 * that refuse every request with one shared error.
 */
#include "framework/audio/device/facility.h"

namespace vesk_audio {

// The views refer to string literals, so they stay valid for the whole run. Leaving out a default
// label lets compilers warn when an enumerator has no case; the final return covers values outside
// the enumeration.
std::string_view sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return "I8";
    case SampleFormat::I16: return "I16";
    case SampleFormat::I24: return "I24";
    case SampleFormat::I32: return "I32";
    case SampleFormat::I64: return "I64";
    case SampleFormat::U8: return "U8";
    case SampleFormat::U16: return "U16";
    case SampleFormat::U24: return "U24";
    case SampleFormat::U32: return "U32";
    case SampleFormat::U64: return "U64";
    case SampleFormat::F32: return "F32";
    case SampleFormat::F64: return "F64";
    case SampleFormat::DsdU8: return "DsdU8";
    case SampleFormat::DsdU16: return "DsdU16";
    case SampleFormat::DsdU32: return "DsdU32";
  }
  return "unknown";
}

std::size_t sample_format_bytes(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8:
    case SampleFormat::U8: return 1;
    case SampleFormat::I16:
    case SampleFormat::U16: return 2;
    case SampleFormat::I32:
    case SampleFormat::F32: return 4;
    case SampleFormat::F64: return 8;
    // Zero means no size is given, as for the 24-bit, I64, U64 and DSD formats, so check for it
    // before dividing by the result.
    default: return 0;
  }
}

namespace {
FacilityError no_output() { return FacilityError{FacilityErrorKind::UnsupportedConfig, "the device has no output"}; }
}  // namespace

std::expected<OutputConfig, FacilityError> AudioDevice::default_output_config() const {
  return std::unexpected(no_output());
}

// Neither callback is kept or called, since the request fails at once.
std::expected<std::unique_ptr<OutputStream>, FacilityError> AudioDevice::build_output_stream(const StreamConfig&,
                                                                                             SampleFormat,
                                                                                             OutputDataCallback,
                                                                                             StreamErrorCallback) {
  return std::unexpected(no_output());
}

}  // namespace vesk_audio
