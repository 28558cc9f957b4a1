#pragma once
// The future that asynchronous UI work is written as: polled on the UI thread, never blocking.
// A poll either finishes with a boxed value or says it is pending, after arranging for the waker
// in its context to be called when it can make progress (work on the engine runtime completes it
// from another thread and wakes it). The pump polls only what was woken.
#include <memory>
#include <variant>

#include "framework/base/waker.h"
#include "framework/ui/boxed_value.h"

namespace vesk_ui {

struct Pending {};
struct Completed {
  BoxedValue value;
};
using Poll = std::variant<Pending, Completed>;

struct PollContext {
  // Copy it to keep it: every copy wakes the same work item.
  vesk::Waker waker;
};

class UiFuture {
 public:
  virtual ~UiFuture() = default;
  // Polled again only after a wake; once it completed it is not polled again.
  virtual Poll poll(PollContext& context) = 0;
};

using BoxedFuture = std::unique_ptr<UiFuture>;

}  // namespace vesk_ui
