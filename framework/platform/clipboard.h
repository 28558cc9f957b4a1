#pragma once
// The general pasteboard: text and images. The object has no state of its own.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "framework/base/ready.h"

namespace vesk_platform {

struct ClipboardError {
  struct NotAvailable {
    bool operator==(const NotAvailable&) const = default;
  };
  struct PermissionDenied {
    std::string what;
    std::string detail;
    bool operator==(const PermissionDenied&) const = default;
  };
  struct Empty {
    bool operator==(const Empty&) const = default;
  };
  // `code` ("failed", "image_error", "new") is for diagnostics and not displayed.
  struct Platform {
    std::string code;
    std::string message;
    bool operator==(const Platform&) const = default;
  };
  using Kind = std::variant<NotAvailable, PermissionDenied, Empty, Platform>;
  Kind kind;

  bool operator==(const ClipboardError&) const = default;

  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
  static ClipboardError platform(std::string code, std::string message) {
    return {Platform{std::move(code), std::move(message)}};
  }
};

// "clipboard is not available on this host; install a host adapter that implements it",
// "clipboard permission denied for {what}: {detail}", "clipboard is empty", "clipboard: {message}"
std::string to_string(const ClipboardError& error);

// RGBA8 pixels, rows from the top.
class ClipboardImage {
 public:
  // Width and height at least 1 and exactly width × height × 4 bytes.
  static std::expected<ClipboardImage, ClipboardError> make(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                                            std::uint32_t height);

  const std::vector<std::uint8_t>& rgba() const { return rgba_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  bool operator==(const ClipboardImage&) const = default;

 private:
  ClipboardImage(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height)
      : rgba_(std::move(rgba)), width_(width), height_(height) {}
  std::vector<std::uint8_t> rgba_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

class ClipboardAccess {
 public:
  virtual ~ClipboardAccess() = default;

  // The pasteboard text; Empty when there is none.
  virtual std::expected<std::string, ClipboardError> read_text() = 0;
  virtual std::expected<void, ClipboardError> write_text(std::string_view text) = 0;
  // The same write, done before the call returns, for callers that treat every port as one that
  // answers later.
  virtual vesk::Ready<std::expected<void, ClipboardError>> write_text_async(std::string_view text) {
    return vesk::Ready<std::expected<void, ClipboardError>>(write_text(text));
  }
  // No image (not an error) when the pasteboard holds none.
  virtual std::expected<std::optional<ClipboardImage>, ClipboardError> read_image() = 0;
  virtual std::expected<void, ClipboardError> write_image(const ClipboardImage& image) = 0;
};

}  // namespace vesk_platform

template <>
struct fmt::formatter<vesk_platform::ClipboardError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const vesk_platform::ClipboardError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_platform::to_string(e), ctx);
  }
};
