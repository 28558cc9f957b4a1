#include "framework/platform/in_process_clipboard.h"

namespace vesk_platform {

void InProcessClipboard::refuse_writes(std::optional<ClipboardError> error) {
  std::lock_guard lock(mutex_);
  refusal_ = std::move(error);
}

std::optional<std::string> InProcessClipboard::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

std::expected<std::string, ClipboardError> InProcessClipboard::read_text() {
  std::lock_guard lock(mutex_);
  if (!text_ || text_->empty()) return std::unexpected(ClipboardError{ClipboardError::Empty{}});
  return *text_;
}

// A write replaces the whole pasteboard, as on the desktop.
std::expected<void, ClipboardError> InProcessClipboard::write_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (refusal_) return std::unexpected(*refusal_);
  text_ = std::string(text);
  image_.reset();
  return {};
}

std::expected<std::optional<ClipboardImage>, ClipboardError> InProcessClipboard::read_image() {
  std::lock_guard lock(mutex_);
  return image_;
}

std::expected<void, ClipboardError> InProcessClipboard::write_image(const ClipboardImage& image) {
  std::lock_guard lock(mutex_);
  if (refusal_) return std::unexpected(*refusal_);
  image_ = image;
  text_.reset();
  return {};
}

}  // namespace vesk_platform
