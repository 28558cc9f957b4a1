#pragma once
// The error of every failing playback-engine operation, with its fixed texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "framework/audio/engine/engine_ids.h"

namespace vesk_audio {

struct AudioError {
  struct VoiceNotPlaying {
    VoiceId voice;
    bool operator==(const VoiceNotPlaying&) const = default;
  };
  struct UnknownBus {
    BusId bus;
    bool operator==(const UnknownBus&) const = default;
  };
  struct NoSample {
    std::uint32_t slot = 0;  // as the table keys it (byte-reversed)
    bool operator==(const NoSample&) const = default;
  };
  struct InvalidArgument {
    std::string text;
    bool operator==(const InvalidArgument&) const = default;
  };
  struct BusCycle {
    BusId bus;
    bool operator==(const BusCycle&) const = default;
  };
  struct AtCapacity {
    std::string text;
    bool operator==(const AtCapacity&) const = default;
  };
  // `context` names the step that failed, for diagnostics; it is not displayed.
  struct Backend {
    std::string message;
    std::string_view context;
    bool operator==(const Backend&) const = default;
  };
  struct Unavailable {
    bool operator==(const Unavailable&) const = default;
  };
  struct Decode {
    std::string text;
    bool operator==(const Decode&) const = default;
  };

  using Kind = std::variant<VoiceNotPlaying, UnknownBus, NoSample, InvalidArgument, BusCycle, AtCapacity, Backend,
                            Unavailable, Decode>;
  Kind kind;

  // Out of line: g++ 12 reports a variant of strings moved through an inlined std::expected as
  // maybe uninitialised, at every caller.
  AudioError(Kind k);  // NOLINT: every alternative converts
  AudioError(const AudioError& other);
  AudioError(AudioError&& other) noexcept;
  AudioError& operator=(const AudioError& other);
  AudioError& operator=(AudioError&& other) noexcept;
  ~AudioError();

  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
  bool operator==(const AudioError&) const = default;

  static AudioError invalid_argument(std::string text) { return {InvalidArgument{std::move(text)}}; }
  static AudioError at_capacity(std::string text) { return {AtCapacity{std::move(text)}}; }
  static AudioError backend(std::string message, std::string_view context) {
    return {Backend{std::move(message), context}};
  }
};

std::string to_string(const AudioError& error);

}  // namespace vesk_audio

template <>
struct fmt::formatter<vesk_audio::AudioError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const vesk_audio::AudioError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_audio::to_string(e), ctx);
  }
};
