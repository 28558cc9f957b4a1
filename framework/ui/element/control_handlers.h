#pragma once
// The handlers the kit's choice groups, switches and form fields give the elements they build:
// each writes the control's Signal through Signal::set and reads it untracked.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "framework/ui/element/menu_handlers.h"

namespace vesk_ui {

// A choice row's select handler: selecting (true) writes the row's value.
SharedFlagHandler choice_select_handler(std::string value, Signal<std::string> selected);
SharedPressHandler choice_press_handler(std::string value, Signal<std::string> selected);
SharedPressHandler switch_toggle_handler(Signal<bool> on);
// Stores the flag; when it turns false, calls `on_clear` (when given).
SharedFlagHandler form_field_flag_handler(std::optional<std::function<void()>> on_clear, Signal<bool> flag);

// Calls `first`, and `second` with the same arguments only when `first` accepted them; answers
// whether it did. The argument types are given explicitly (`form_field_chained_handler<int, int>`).
template <class... A>
std::shared_ptr<const std::function<bool(A...)>> form_field_chained_handler(
    std::type_identity_t<std::function<bool(A...)>> first,
    std::type_identity_t<std::optional<std::function<void(A...)>>> second) {
  return std::make_shared<const std::function<bool(A...)>>(
      [first = std::move(first), second = std::move(second)](A... args) {
        const bool accepted = first(args...);
        if (accepted && second) (*second)(args...);
        return accepted;
      });
}

}  // namespace vesk_ui
