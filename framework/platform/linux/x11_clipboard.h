#pragma once
// The CLIPBOARD selection of an X server. X11 has no clipboard store: the owner of the selection
// answers every paste itself. An owner thread with its own connection keeps what the application
// wrote and serves it (its targets, text, images and saved types, large data in pieces); reads go
// through a second connection, each answer awaited at most `request_limit` and each whole read
// (one type, or a snapshot of every type) bounded by `read_limit` and `read_bytes`.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/platform/clipboard.h"
#include "framework/platform/pasteboard.h"

namespace vesk_platform {

// One request that the owner thread answered with data.
struct ServedRequest {
  std::string target;
  unsigned long requestor_window = 0;
  // The requesting client's process, when the server knows it.
  std::optional<pid_t> requestor_pid;
  // The request is stamped with the very time the contents took the clipboard: the stamp of the
  // owner-change notice, which programs that read every new clipboard (clipboard sync, editors)
  // answer with. Whatever follows the write, a paste keystroke included, is stamped later.
  bool at_owner_change = false;
};

struct X11ClipboardOptions {
  // How long another client may take for one answer (a whole target, or one piece of it).
  std::chrono::milliseconds request_limit{1000};
  // How long a clipboard manager may take to copy the contents at quit.
  std::chrono::milliseconds handover_limit{2000};
  // How long one read of another client's clipboard may take in all (a snapshot of every type
  // included), and how many bytes it may hold: the snapshot runs inside every paste and copy.
  // The byte bound is the image decoder's.
  std::chrono::milliseconds read_limit{2000};
  std::size_t read_bytes = std::size_t{64} << 20;
};

class X11Clipboard final : public ClipboardAccess, public Pasteboard {
 public:
  // `display` empty: the DISPLAY variable. Without a display every operation gives NotAvailable.
  static std::shared_ptr<X11Clipboard> open(std::string display = {}, X11ClipboardOptions options = {});
  // Hands the contents to a running clipboard manager, then stops the owner thread.
  ~X11Clipboard() override;

  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  bool available() const;
  // Called on the owner thread after each request it answered with data; it must not write to
  // the clipboard.
  void set_request_hook(std::function<void(const ServedRequest&)> hook);
  // Waits until the change count exceeds `above`; false after `limit` or without a display.
  bool wait_for_change(long above, std::chrono::milliseconds limit);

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

  struct State;

 private:
  explicit X11Clipboard(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vesk_platform
