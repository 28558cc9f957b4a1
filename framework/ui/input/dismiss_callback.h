#pragma once
// The dismiss handler of a dismissable element (a kit menu, a popover). Escape dismisses only
// while such a callback is alive on the thread, so the key routing can skip the tree search when
// nothing could be dismissed: each callback counts itself for as long as it lives.
#include <cstddef>
#include <functional>
#include <memory>

#include "framework/ui/element/element.h"

namespace vesk_ui {

class DismissCallback {
 public:
  // Called with false to close the innermost level, true to close the whole element.
  using Handler = std::function<void(bool whole)>;

  explicit DismissCallback(Handler handler);
  ~DismissCallback();
  DismissCallback(const DismissCallback&) = delete;
  DismissCallback& operator=(const DismissCallback&) = delete;

  void operator()(bool whole) const;

 private:
  Handler handler_;
};

// The dismiss callbacks alive on this thread.
std::size_t live_dismiss_callbacks();

// Installs `handler` as the element's dismiss handler: one shared callback in the dismiss slot and
// as the input hook that marks the element for the Escape search (`find_element_with_hook`).
Element with_dismiss_handler(Element element, DismissCallback::Handler handler);

// The element's dismiss callback, or null.
std::shared_ptr<const DismissCallback> dismiss_callback_of(const Element& element);

}  // namespace vesk_ui
