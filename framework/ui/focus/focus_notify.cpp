/*
 * Finds an element by key in the given tree and calls the handler stored in one of its focus
 * slots. Both notifications share one lookup that yields null for an absent key, an unknown
 * element or an empty slot, and then nothing is called.
 */
#include "framework/ui/focus/focus_notify.h"

#include "framework/ui/input/tree_utilities.h"

namespace vesk_ui {
namespace {

// The cast is unchecked: `Handler` must be the exact type stored in `slot`. The pointer is
// borrowed from the element.
template <class Handler>
const Handler* handler_of(const Element& tree, const std::optional<std::string>& key,
                          SharedHandler ElementHandlers::*slot) {
  if (!key) return nullptr;
  const Element* element = find_element_by_key(tree, *key);
  if (element == nullptr) return nullptr;
  return static_cast<const Handler*>((element->handlers().*slot).get());
}

void tell_focus(const Element& tree, const std::optional<std::string>& key, bool focused) {
  if (const auto* handler = handler_of<FocusChangeHandler>(tree, key, &ElementHandlers::focus_change)) (*handler)(focused);
}

}  // namespace

const Element* find_element_by_key(const Element& tree, std::string_view key) {
  const std::optional<std::vector<const Element*>> path = element_path_to_key(tree, key);
  return path ? path->back() : nullptr;
}

void notify_focus_change(const Element& tree, const std::optional<std::string>& old_key,
                         const std::optional<std::string>& new_key) {
  if (old_key == new_key) return;
  if (old_key) {
    notify_focus_visible(tree, old_key, false);
    tell_focus(tree, old_key, false);
  }
  // The new element's ring is not announced here; that takes a separate `notify_focus_visible`
  // call.
  tell_focus(tree, new_key, true);
}

void notify_focus_visible(const Element& tree, const std::optional<std::string>& key, bool visible) {
  if (const auto* handler = handler_of<FocusVisibleHandler>(tree, key, &ElementHandlers::focus_visible)) {
    (*handler)(visible);
  }
}

}  // namespace vesk_ui
