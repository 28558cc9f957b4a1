#pragma once
// A ClipboardAccess held in memory, for tests and headless runs. Thread-safe.
#include <mutex>
#include <optional>
#include <string>

#include "framework/platform/clipboard.h"

namespace vesk_platform {

class InProcessClipboard final : public ClipboardAccess {
 public:
  // Makes every later write fail with `error` (nothing: writes work again).
  void refuse_writes(std::optional<ClipboardError> error);
  // The text on the pasteboard, if any.
  std::optional<std::string> text() const;

  std::expected<std::string, ClipboardError> read_text() override;
  std::expected<void, ClipboardError> write_text(std::string_view text) override;
  std::expected<std::optional<ClipboardImage>, ClipboardError> read_image() override;
  std::expected<void, ClipboardError> write_image(const ClipboardImage& image) override;

 private:
  mutable std::mutex mutex_;
  std::optional<ClipboardError> refusal_;
  std::optional<std::string> text_;
  std::optional<ClipboardImage> image_;
};

}  // namespace vesk_platform
