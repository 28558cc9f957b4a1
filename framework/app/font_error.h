#pragma once
// Why the application's fonts could not be set up from its font manifest.
#include <string>
#include <variant>

#include <fmt/format.h>

namespace vesk_app {

struct FontError {
  struct ManifestMalformed {
    std::string message;
    bool operator==(const ManifestMalformed&) const = default;
  };
  struct FaceUnreadable {
    std::string path;  // as the manifest writes it
    bool operator==(const FaceUnreadable&) const = default;
  };
  struct FaceUndrawable {
    std::string path;
    std::string reason;
    bool operator==(const FaceUndrawable&) const = default;
  };
  using Kind = std::variant<ManifestMalformed, FaceUnreadable, FaceUndrawable>;

  Kind kind;
  bool operator==(const FontError&) const = default;
};

// "the font manifest is malformed: <message>", "font `<path>` could not be read",
// "font `<path>` is not a face vesk can draw: <reason>".
std::string to_string(const FontError& error);

}  // namespace vesk_app

template <>
struct fmt::formatter<vesk_app::FontError> : fmt::formatter<std::string_view> {
  auto format(const vesk_app::FontError& error, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_app::to_string(error), ctx);
  }
};
