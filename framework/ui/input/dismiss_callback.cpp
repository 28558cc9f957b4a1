#include "framework/ui/input/dismiss_callback.h"

#include <utility>

namespace vesk_ui {
namespace {

// Main thread only, as is all of the widget layer: a callback is dropped on the thread that made it.
thread_local std::size_t live_callbacks = 0;

}  // namespace

DismissCallback::DismissCallback(Handler handler) : handler_(std::move(handler)) { ++live_callbacks; }

DismissCallback::~DismissCallback() { --live_callbacks; }

void DismissCallback::operator()(bool whole) const {
  if (handler_) handler_(whole);
}

std::size_t live_dismiss_callbacks() { return live_callbacks; }

Element with_dismiss_handler(Element element, DismissCallback::Handler handler) {
  auto callback = std::make_shared<const DismissCallback>(std::move(handler));
  element.handlers_mut().input_hook = callback;
  element.handlers_mut().dismiss = std::move(callback);
  return element;
}

std::shared_ptr<const DismissCallback> dismiss_callback_of(const Element& element) {
  return std::static_pointer_cast<const DismissCallback>(element.handlers().dismiss);
}

}  // namespace vesk_ui
