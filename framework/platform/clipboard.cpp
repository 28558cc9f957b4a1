#include "framework/platform/clipboard.h"

#include <limits>

namespace vesk_platform {

std::string to_string(const ClipboardError& error) {
  struct Visitor {
    std::string operator()(const ClipboardError::NotAvailable&) const {
      return "clipboard is not available on this host; install a host adapter that implements it";
    }
    std::string operator()(const ClipboardError::PermissionDenied& e) const {
      return fmt::format("clipboard permission denied for {}: {}", e.what, e.detail);
    }
    std::string operator()(const ClipboardError::Empty&) const { return "clipboard is empty"; }
    std::string operator()(const ClipboardError::Platform& e) const { return "clipboard: " + e.message; }
  };
  return std::visit(Visitor{}, error.kind);
}

std::expected<ClipboardImage, ClipboardError> ClipboardImage::make(std::vector<std::uint8_t> rgba,
                                                                   std::uint32_t width, std::uint32_t height) {
  // width × height × 4 fits in 64 bits for any pair of 32-bit sizes except near the very top.
  const unsigned __int128 wanted = static_cast<unsigned __int128>(width) * height * 4;
  const std::uint64_t shown = wanted > std::numeric_limits<std::uint64_t>::max()
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : static_cast<std::uint64_t>(wanted);
  if (width == 0 || height == 0 || wanted != rgba.size()) {
    return std::unexpected(ClipboardError::platform(
        "new", fmt::format("a {}x{} image needs {} RGBA bytes, got {}", width, height, shown, rgba.size())));
  }
  return ClipboardImage(std::move(rgba), width, height);
}

}  // namespace vesk_platform
