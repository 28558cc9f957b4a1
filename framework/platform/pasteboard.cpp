#include "framework/platform/pasteboard.h"

namespace vesk_platform {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

PasteboardItem text_item(std::string_view text, bool marked) {
  PasteboardItem item{{std::string(kPasteboardTextType), bytes_of(text)}};
  if (!marked) return item;
  for (auto marker : kTransientMarkerTypes) item.push_back({std::string(marker), {}});
  item.push_back({std::string(kPasswordManagerHintType), bytes_of(kPasswordManagerHintData)});
  return item;
}

const std::vector<std::uint8_t>* find_entry(const PasteboardItem& item, std::string_view type) {
  for (const auto& entry : item) {
    if (entry.type == type) return &entry.data;
  }
  return nullptr;
}

ClipboardError unread_snapshot_refused() {
  return ClipboardError::platform("failed", "the clipboard could not be read, so it was left as it is");
}

std::expected<std::string, ClipboardError> read_text_of(Pasteboard& pasteboard) {
  auto text = pasteboard.pasteboard_string();
  if (text.empty()) return std::unexpected(ClipboardError{ClipboardError::Empty{}});
  return text;
}

}  // namespace vesk_platform
