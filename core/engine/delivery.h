#pragma once
// How the engine hands finished text to the desktop: the two small ports it calls, and their
// implementations over the platform's TextInserter and ClipboardAccess. Each port serialises the
// platform calls with a lock of its own.
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/dictation/insert_error.h"
#include "framework/platform/clipboard.h"
#include "framework/platform/text_inserter.h"

namespace murmel {

class InsertionPort {
 public:
  virtual ~InsertionPort() = default;
  virtual std::expected<void, InsertError> insert_text(std::string_view text) = 0;
};

class ClipboardPort {
 public:
  virtual ~ClipboardPort() = default;
  // Success, or the failure's display text.
  virtual std::expected<void, std::string> copy_to_clipboard(std::string_view text) = 0;
};

// The two bytes of the last successful insertion: delivery confirmation (0 not confirmed,
// 1 confirmed, 2 none recorded) and the strategy that inserted the text.
struct LastInsertion {
  std::uint8_t confirmation = 2;
  std::uint8_t strategy = 0;
  bool operator==(const LastInsertion&) const = default;
};

// The platform's insertion errors as the engine tells them apart: a secure or undeterminable
// field, no focus (or focus moved), a target that cannot take input; the rest by their text.
InsertError to_insert_error(const vesk_platform::InsertionError& error);

class PlatformInsertionPort final : public InsertionPort {
 public:
  // `lock` is held for every insertion; whoever else uses the inserter holds it too.
  explicit PlatformInsertionPort(std::shared_ptr<vesk_platform::TextInserter> inserter,
                                 std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>())
      : inserter_lock_(std::move(lock)), inserter_(std::move(inserter)) {}

  std::expected<void, InsertError> insert_text(std::string_view text) override;

  LastInsertion last_insertion() const;
  // Takes the confirmation byte and leaves 2 in its place.
  std::uint8_t take_confirmation();

 private:
  std::shared_ptr<std::mutex> inserter_lock_;
  std::shared_ptr<vesk_platform::TextInserter> inserter_;
  mutable std::mutex last_mutex_;
  LastInsertion last_;
};

class PlatformClipboardPort final : public ClipboardPort {
 public:
  explicit PlatformClipboardPort(std::shared_ptr<vesk_platform::ClipboardAccess> clipboard)
      : clipboard_(std::move(clipboard)) {}

  std::expected<void, std::string> copy_to_clipboard(std::string_view text) override;

 private:
  std::mutex mutex_;
  std::shared_ptr<vesk_platform::ClipboardAccess> clipboard_;
};

}  // namespace murmel
