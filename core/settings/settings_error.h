#pragma once
// The error of reading and writing the settings file.
#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace murmel {

struct SettingsError {
  enum class Kind : std::uint8_t {
    Io,       // the operating system's error, as text
    Invalid,  // a fault of the JSON text or of the record reading, as the reader's message
    TooNew,   // the file's layout version is above SETTINGS_VERSION
  };

  Kind kind = Kind::Io;
  std::string message;        // Io and Invalid
  std::uint64_t version = 0;  // TooNew: as the file gives it, beyond 32 bits too

  static SettingsError io(std::string message) { return {Kind::Io, std::move(message), 0}; }
  static SettingsError invalid(std::string message) { return {Kind::Invalid, std::move(message), 0}; }
  static SettingsError too_new(std::uint64_t version) { return {Kind::TooNew, {}, version}; }

  bool operator==(const SettingsError&) const = default;
};

std::string to_string(const SettingsError& error);

}  // namespace murmel

template <>
struct fmt::formatter<murmel::SettingsError> : fmt::formatter<std::string_view> {
  auto format(const murmel::SettingsError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(murmel::to_string(e), ctx);
  }
};
