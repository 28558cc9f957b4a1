#pragma once
// The handlers the kit's choice groups, switches and form fields give the elements they build:
// each writes the control's Signal through Signal::set and reads it untracked.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "framework/ui/element/menu_handlers.h"

namespace vesk_ui {

// A choice row's select handler: selecting (true) writes the row's value.
SharedFlagHandler choice_select_handler(std::string value, Signal<std::string> selected);
SharedPressHandler choice_press_handler(std::string value, Signal<std::string> selected);
SharedPressHandler switch_toggle_handler(Signal<bool> on);
// Stores the flag; when it turns false, calls `on_clear` (when given).
SharedFlagHandler form_field_flag_handler(std::optional<std::function<void()>> on_clear, Signal<bool> flag);

// Calls `first`, and `second` with the same arguments only when `first` accepted them.
template <class A, class B>
std::shared_ptr<const std::function<void(A, B)>> form_field_chained_handler(
    std::function<bool(A, B)> first, std::optional<std::function<void(A, B)>> second) {
  return std::make_shared<const std::function<void(A, B)>>(
      [first = std::move(first), second = std::move(second)](A a, B b) {
        if (first(a, b) && second) (*second)(a, b);
      });
}

}  // namespace vesk_ui
