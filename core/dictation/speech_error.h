#pragma once
// What can go wrong between the engine and a speech service. The display texts reach the
// history's error column, the log and the user unchanged.
#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

#include <fmt/format.h>

namespace murmel {

struct SpeechError {
  struct Connect {
    std::string text;
    bool operator==(const Connect&) const = default;
  };
  struct Credentials {
    std::string text;
    bool operator==(const Credentials&) const = default;
  };
  struct Reported {
    std::string code;
    std::string message;
    bool operator==(const Reported&) const = default;
  };
  struct Unexpected {
    std::string text;
    bool operator==(const Unexpected&) const = default;
  };
  struct Closed {
    std::string text;
    bool operator==(const Closed&) const = default;
  };
  struct Timeout {
    std::chrono::nanoseconds duration;
    bool operator==(const Timeout&) const = default;
  };
  struct Http {
    std::uint16_t status = 0;
    std::string body;
    bool operator==(const Http&) const = default;
  };

  // Kinds in declaration order.
  using Kind = std::variant<Connect, Credentials, Reported, Unexpected, Closed, Timeout, Http>;
  Kind kind;

  bool operator==(const SpeechError&) const = default;

  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
};

// "could not connect to the speech service: …", "the speech service reported <code>: <message>", …
std::string to_string(const SpeechError& error);

// The text for the history's error column and the user's notice when a transcription fails.
std::string speech_failure_text(const SpeechError& error);

// A duration in its compact diagnostic form: the largest of s, ms, µs and ns in which the value is
// at least 1, with only the decimals needed ("15s", "1.5s", "800ms", "2.5µs", "0ns").
// Negative durations are shown as 0ns.
std::string compact_duration(std::chrono::nanoseconds duration);

}  // namespace murmel

template <>
struct fmt::formatter<murmel::SpeechError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const murmel::SpeechError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(murmel::to_string(e), ctx);
  }
};
