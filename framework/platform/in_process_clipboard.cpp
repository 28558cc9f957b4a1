#include "framework/platform/in_process_clipboard.h"

#include <algorithm>

namespace vesk_platform {
namespace {

// Memory has no image codec: pixels are kept raw under a type of our own, width and height
// first (little-endian u32 each).
constexpr std::string_view kRawImageType = "application/x-vesk-rgba";

std::vector<std::uint8_t> raw_image(const ClipboardImage& image) {
  // Sized once and filled by index: growing an 8-byte vector by insert trips g++ 12's bounds
  // warning at -O3.
  std::vector<std::uint8_t> out(8 + image.rgba().size());
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<std::uint8_t>(image.width() >> (8 * i));
    out[4 + i] = static_cast<std::uint8_t>(image.height() >> (8 * i));
  }
  std::copy(image.rgba().begin(), image.rgba().end(), out.begin() + 8);
  return out;
}

std::expected<ClipboardImage, ClipboardError> from_raw(const std::vector<std::uint8_t>& raw) {
  std::uint32_t width = 0, height = 0;
  if (raw.size() >= 8) {
    for (int i = 0; i < 4; ++i) {
      width |= static_cast<std::uint32_t>(raw[i]) << (8 * i);
      height |= static_cast<std::uint32_t>(raw[4 + i]) << (8 * i);
    }
  }
  std::vector<std::uint8_t> rgba(raw.size() >= 8 ? raw.begin() + 8 : raw.end(), raw.end());
  return ClipboardImage::make(std::move(rgba), width, height);
}

const std::vector<std::uint8_t>* first_entry(const std::vector<PasteboardItem>& items, std::string_view type) {
  for (const auto& item : items) {
    if (const auto* data = find_entry(item, type)) return data;
  }
  return nullptr;
}

}  // namespace

void InProcessClipboard::refuse_writes(std::optional<ClipboardError> error) {
  std::lock_guard lock(mutex_);
  refusal_ = std::move(error);
}

std::optional<std::string> InProcessClipboard::text() const {
  std::lock_guard lock(mutex_);
  const auto* data = first_entry(items_, kPasteboardTextType);
  if (data == nullptr) return std::nullopt;
  return std::string(data->begin(), data->end());
}

std::vector<PasteboardItem> InProcessClipboard::items() const {
  std::lock_guard lock(mutex_);
  return items_;
}

void InProcessClipboard::other_app_writes(std::vector<PasteboardItem> items) {
  std::lock_guard lock(mutex_);
  items_ = std::move(items);
  ++change_count_;
}

// Every write replaces the whole pasteboard, as on the desktop.
std::expected<void, ClipboardError> InProcessClipboard::replace(std::vector<PasteboardItem> items) {
  std::lock_guard lock(mutex_);
  if (refusal_) return std::unexpected(*refusal_);
  items_ = std::move(items);
  ++change_count_;
  return {};
}

std::expected<std::string, ClipboardError> InProcessClipboard::read_text() { return read_text_of(*this); }

std::expected<void, ClipboardError> InProcessClipboard::write_text(std::string_view text) {
  return write_text_item(text, false);
}

std::expected<std::optional<ClipboardImage>, ClipboardError> InProcessClipboard::read_image() {
  std::lock_guard lock(mutex_);
  const auto* raw = first_entry(items_, kRawImageType);
  if (raw == nullptr) return std::nullopt;
  auto image = from_raw(*raw);
  if (!image) return std::unexpected(image.error());
  return std::optional<ClipboardImage>(std::move(*image));
}

std::expected<void, ClipboardError> InProcessClipboard::write_image(const ClipboardImage& image) {
  return replace({{{std::string(kRawImageType), raw_image(image)}}});
}

std::expected<void, ClipboardError> InProcessClipboard::write_text_item(std::string_view text, bool marked) {
  return replace({text_item(text, marked)});
}

std::expected<void, ClipboardError> InProcessClipboard::write_single_item(const PasteboardItem& item) {
  return replace({item});
}

PasteboardSnapshot InProcessClipboard::snapshot_pasteboard() {
  std::lock_guard lock(mutex_);
  PasteboardSnapshot snapshot;
  snapshot.items = items_;
  return snapshot;
}

std::expected<void, ClipboardError> InProcessClipboard::restore_pasteboard(PasteboardSnapshot snapshot) {
  if (snapshot.unread) return std::unexpected(unread_snapshot_refused());
  return replace(std::move(snapshot.items));
}

long InProcessClipboard::pasteboard_change_count() {
  std::lock_guard lock(mutex_);
  return change_count_;
}

std::string InProcessClipboard::pasteboard_string() { return text().value_or(""); }

}  // namespace vesk_platform
