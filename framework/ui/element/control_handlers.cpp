/*
 * Builds the shared, immutable callbacks that tie controls to their Signals. The lambdas own their
 * captures, so a handler does not depend on the builder's arguments staying alive.
 */
#include "framework/ui/element/control_handlers.h"

namespace vesk_ui {

SharedFlagHandler choice_select_handler(std::string value, Signal<std::string> selected) {
  return std::make_shared<const std::function<void(bool)>>([value = std::move(value), selected](bool chosen) {
    // A false call is ignored, so a row losing its selection does not overwrite the value another
    // row wrote.
    if (chosen) selected.set(value);
  });
}

SharedPressHandler choice_press_handler(std::string value, Signal<std::string> selected) {
  return std::make_shared<const PressHandler>([value = std::move(value), selected](const PressArgument&) {
    selected.set(value);
    return HandlerResponse::handled_response();
  });
}

SharedPressHandler switch_toggle_handler(Signal<bool> on) {
  return std::make_shared<const PressHandler>([on](const PressArgument&) {
    on.set(!on.get_untracked());
    return HandlerResponse::handled_response();
  });
}

SharedFlagHandler form_field_flag_handler(std::optional<std::function<void()>> on_clear, Signal<bool> flag) {
  return std::make_shared<const std::function<void(bool)>>([on_clear = std::move(on_clear), flag](bool value) {
    // The flag is written before on_clear runs, and a true value never reaches on_clear.
    flag.set(value);
    if (!value && on_clear) (*on_clear)();
  });
}

}  // namespace vesk_ui
