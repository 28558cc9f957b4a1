#pragma once
// The thread that owns the CLIPBOARD selection for the application. It keeps the item written
// last and answers every request for it (TARGETS, TIMESTAMP, each of the item's types, large
// data in INCR pieces), counts other clients' writes through XFixes, and at quit hands the
// contents to a clipboard manager when one runs.
#include <X11/Xlib.h>

#include <atomic>
#include <condition_variable>
#include <expected>
#include <string>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <thread>
#include <vector>

#include "framework/platform/linux/x11_clipboard.h"
#include "framework/platform/linux/x11_selection.h"

namespace vesk_platform::x11 {

class ClipboardOwner {
 public:
  // Takes `display` (closed with the owner). Fails with a text when XFixes or the thread is missing.
  // `lost` turns true when the connection to the server is lost; the owner then stops serving.
  static std::expected<std::unique_ptr<ClipboardOwner>, std::string> start(Display* display,
                                                                           const SelectionAtoms& atoms,
                                                                           const X11ClipboardOptions& options,
                                                                           const std::atomic<bool>& lost);
  ~ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  Window window() const { return window_; }
  // Owns the selection with `item`, or gives it up (null: the clipboard becomes empty). False
  // when the server did not make the change. A change counts at once.
  bool set_contents(std::shared_ptr<const PasteboardItem> item);
  // What the owner serves, null when it owns nothing.
  std::shared_ptr<const PasteboardItem> contents() const;
  long change_count() const { return change_count_.load(); }
  // Until the change count exceeds `above`; false after `limit`.
  bool wait_for_change(long above, std::chrono::milliseconds limit);
  void set_hook(std::function<void(const ServedRequest&)> hook);

 private:
  struct Command {
    std::shared_ptr<const PasteboardItem> item;
    std::promise<bool> done;
  };
  struct Transfer {
    Window requestor;
    Atom property;
    Atom type;
    std::shared_ptr<const PasteboardItem> item;
    std::size_t entry;
    std::size_t offset;
    std::chrono::steady_clock::time_point deadline;
  };

  ClipboardOwner(Display* display, const SelectionAtoms& atoms, const X11ClipboardOptions& options, int fixes_event,
                 bool has_xres, int wake_fd, const std::atomic<bool>& lost);
  void run();
  void handle_commands();
  bool apply(const std::shared_ptr<const PasteboardItem>& item);
  void handle_event(XEvent& event);
  void answer(const XSelectionRequestEvent& request);
  bool serve(const XSelectionRequestEvent& request, Atom property);
  void continue_transfer(Window window, Atom property);
  void expire_transfers();
  void wait_for_work();
  void hand_over();
  Time server_time();
  // What the hook will be told of a served request, with the hook; nothing without one.
  std::optional<std::pair<ServedRequest, std::function<void(const ServedRequest&)>>> describe(
      const XSelectionRequestEvent& request);
  void count_change();
  void close_connection();

  Display* display_;
  SelectionAtoms atoms_;
  X11ClipboardOptions options_;
  int fixes_event_;
  bool has_xres_;
  int wake_fd_;
  const std::atomic<bool>& lost_;
  Window window_;
  std::size_t piece_size_;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::deque<Command> commands_;
  bool stopping_ = false;
  std::shared_ptr<const PasteboardItem> contents_;
  std::atomic<long> change_count_{0};
  std::condition_variable changed_;
  std::mutex hook_mutex_;
  std::function<void(const ServedRequest&)> hook_;

  // Owner thread only.
  std::vector<Atom> served_types_;  // the atoms of contents_'s types, in order
  Time owned_since_ = CurrentTime;
  Time cleared_at_ = CurrentTime;
  std::vector<Transfer> transfers_;
  bool handover_answered_ = false;
};

}  // namespace vesk_platform::x11
