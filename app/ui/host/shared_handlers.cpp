/*
 * Turns presses and keys from several surfaces into service events, a page change or a quit
 * request. The handlers work through the UiHandle they are given and keep nothing between calls.
 * Permission requests go through one helper, which reads a fresh snapshot and sends at most one
 * event.
 */
#include "app/ui/host/shared_handlers.h"

#include "app/state/ui_changes.h"

namespace murmel_app::ui {
namespace {

constexpr std::uint8_t kAccountPage = 6;
constexpr std::uint8_t kMicrophone = 0;
constexpr std::uint8_t kAccessibility = 1;

bool is_quit_key(std::string_view text, vesk_input::Modifiers modifiers) {
  return modifiers.contains(vesk_input::Modifiers::META) && (text == "q" || text == "Q");
}

// Whether a permission was asked for.
bool ask_for_missing_permission(const UiHandle& handle) {
  const state::UiState sample = handle.state->snapshot();
  // Accessibility is tested first: after a failed dictation that lacks both permissions, only
  // accessibility is asked for, and the microphone waits for a later call.
  if (sample.phase == state::OverlayPhase::Error && !sample.permissions.accessibility) {
    send_service_event(handle.inbox, ServiceEvent{ServiceEvent::RequestPermission{kAccessibility}});
  } else if (sample.permissions.microphone == state::MicCheck::Denied) {
    send_service_event(handle.inbox, ServiceEvent{ServiceEvent::RequestPermission{kMicrophone}});
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool request_overlay_permission(const UiHandle& handle) {
  (void)ask_for_missing_permission(handle);
  // Handled even when no permission was asked for.
  return true;
}

bool press_error_pill(const UiHandle& handle) {
  if (!ask_for_missing_permission(handle)) (void)open_account(handle);
  return true;
}

bool open_account(const UiHandle& handle) {
  // The page is set before the window is shown, so it is already in the state when the callback
  // runs.
  state::set_ui_page(*handle.state, kAccountPage);
  handle.show_main_window();
  return true;
}

bool next_translation_language(const UiHandle& handle) {
  send_service_event(handle.inbox, ServiceEvent{ServiceEvent::NextTranslateTarget{}});
  return true;
}

bool quit_key(const UiHandle& handle, std::string_view text, vesk_input::Modifiers modifiers,
              const std::function<void(std::string_view)>& log) {
  if (!is_quit_key(text, modifiers)) return false;
  request_quit(handle, log);
  return true;
}

bool quit_key(const UiHandle& handle, std::string_view text, vesk_input::Modifiers modifiers) {
  if (!is_quit_key(text, modifiers)) return false;
  request_quit(handle);
  return true;
}

}  // namespace murmel_app::ui
