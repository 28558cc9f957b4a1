#pragma once
// What assistive technology asks of a node: the adapter's action callback queues it in the shared
// accessibility state, the per-frame export drains and checks it, and the window hands it to its
// UI as input.
#include <string>
#include <variant>

#include "framework/app/accessibility/accessibility_tree.h"

namespace vesk_app {

namespace accessibility_request {
// An action without arguments (focus, click, increment, expand, scroll a page, ...).
struct Plain {
  AccessibilityAction action = AccessibilityAction::Click;
  bool operator==(const Plain&) const = default;
};
// Replace the value, or the selected text, with a text.
struct SetText {
  std::string text;
  bool operator==(const SetText&) const = default;
};
struct SetNumber {
  double value = 0.0;
  bool operator==(const SetNumber&) const = default;
};
// Scroll so that the node's content sits at this offset.
struct ScrollTo {
  float x = 0.0F;
  float y = 0.0F;
  bool operator==(const ScrollTo&) const = default;
};
}  // namespace accessibility_request

using AccessibilityRequestKind = std::variant<accessibility_request::Plain, accessibility_request::SetText,
                                              accessibility_request::SetNumber, accessibility_request::ScrollTo>;

struct AccessibilityActionRequest {
  // The target node's semantic id.
  std::string target;
  AccessibilityRequestKind action;
  // Equal only when every number is equal: NaN never is (and never survives the drain).
  bool operator==(const AccessibilityActionRequest&) const = default;
};

}  // namespace vesk_app
