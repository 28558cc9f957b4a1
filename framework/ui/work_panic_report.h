#pragma once
// A failure of a polled work item, caught at the poll and handed back in place of its result:
// which item, what it said, and on which thread it was polled. Not a fatal stop (those go through
// vesk::PanicReport and the panic hook).
#include <exception>
#include <string>
#include <string_view>

namespace vesk_ui {

inline constexpr std::string_view payload_not_text_message = "the panic payload is not text";

struct WorkPanicReport {
  std::string label;
  // The failure's text, or "the panic payload is not text".
  std::string message;
  // The thread's name; "main" on the unnamed main thread; "unnamed thread" otherwise.
  std::string thread;
  bool operator==(const WorkPanicReport&) const = default;
};

// The report for `payload` (only read; the caller drops it), caught on the calling thread.
WorkPanicReport panic_report(std::string_view label, const std::exception_ptr& payload);

}  // namespace vesk_ui
