#pragma once
// The small handlers the overlay, the tray and the main window share. Each answers whether the
// widget layer should count the input as handled.
#include <functional>
#include <string_view>

#include "app/service/ui_handle.h"
#include "framework/input/input_key.h"

namespace murmel_app::ui {

// The permission that keeps a dictation from working, asked for again: Accessibility when a fresh
// sample shows a failed dictation without it, else the microphone when it was denied.
bool request_overlay_permission(const UiHandle& handle);
// The overlay's pill pressed while it shows a failed dictation: the missing permission asked for
// again as above, else the Account page in front.
bool press_error_pill(const UiHandle& handle);
// The Account page in front.
bool open_account(const UiHandle& handle);
// The next of the settings' translation targets, wrapping at the end.
bool next_translation_language(const UiHandle& handle);
// Command-Q (the host's Meta, Super on X11) quits; any other key is not handled.
bool quit_key(const UiHandle& handle, std::string_view text, vesk_input::Modifiers modifiers,
              const std::function<void(std::string_view)>& log);
bool quit_key(const UiHandle& handle, std::string_view text, vesk_input::Modifiers modifiers);

}  // namespace murmel_app::ui
