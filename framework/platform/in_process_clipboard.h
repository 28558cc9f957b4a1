#pragma once
// A ClipboardAccess and Pasteboard held in memory, for tests and headless runs: one pasteboard of
// typed items with a change count, writes that can be refused, and another application's write
// made on cue. Thread-safe.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/clipboard.h"
#include "framework/platform/pasteboard.h"

namespace vesk_platform {

class InProcessClipboard final : public ClipboardAccess, public Pasteboard {
 public:
  // Makes every later write and restore fail with `error` (nothing: they work again).
  void refuse_writes(std::optional<ClipboardError> error);
  // The text on the pasteboard, if any.
  std::optional<std::string> text() const;
  // The items on the pasteboard.
  std::vector<PasteboardItem> items() const;
  // Another application replaces the pasteboard with `items`; counted like any write, never refused.
  void other_app_writes(std::vector<PasteboardItem> items);

  std::expected<std::string, ClipboardError> read_text() override;
  std::expected<void, ClipboardError> write_text(std::string_view text) override;
  std::expected<std::optional<ClipboardImage>, ClipboardError> read_image() override;
  std::expected<void, ClipboardError> write_image(const ClipboardImage& image) override;

  std::expected<void, ClipboardError> write_text_item(std::string_view text, bool marked) override;
  std::expected<void, ClipboardError> write_single_item(const PasteboardItem& item) override;
  PasteboardSnapshot snapshot_pasteboard() override;
  std::expected<void, ClipboardError> restore_pasteboard(PasteboardSnapshot snapshot) override;
  long pasteboard_change_count() override;
  std::string pasteboard_string() override;

 private:
  std::expected<void, ClipboardError> replace(std::vector<PasteboardItem> items);

  mutable std::mutex mutex_;
  std::optional<ClipboardError> refusal_;
  std::vector<PasteboardItem> items_;
  long change_count_ = 0;
};

}  // namespace vesk_platform
