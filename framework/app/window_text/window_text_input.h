#pragma once
// The window's own handling of the input the UI host declined: keys edit the bound text field (or,
// with no field bound, select or copy the document, or move the focus), primary presses bind the
// field with the caret under the pointer or anchor a drag selection over the document, and pointer
// moves extend whichever of the two is being dragged. Positions are logical pixels.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app/window_text/window_text_field.h"
#include "framework/ui/element/handler_events.h"
#include "framework/ui/text_editor/editor_key.h"

namespace vesk_app {

inline constexpr std::uint8_t kPrimaryButton = 0;

// A key press (repeats never get here) with the modifiers the UI host holds.
void text_field_key_down(TextFieldWindow& window, std::string_view key_name, vesk_ui::KeyModifiers modifiers);
void text_field_button_down(TextFieldWindow& window, float x, float y, std::uint8_t button);
void text_field_button_up(TextFieldWindow& window, std::uint8_t button);
// A cancelled touch or the window losing the keyboard: any drag ends.
void text_field_drag_cancelled(TextFieldWindow& window);
void text_field_pointer_moved(TextFieldWindow& window, float x, float y);

// The selection's nodes' lines joined with one newline between lines, and the part between its
// anchor and focus.
std::string document_selection_joined(const DocumentSelection& selection);
std::string document_selection_text(const DocumentSelection& selection);

// The UI focus moved by a key (Tab and the arrows of a roving group); the field follows it to
// the newly focused element, and is unbound when that is not a text input.
void move_focus_by_key(TextFieldWindow& window, const vesk_ui::EditorKey& key, vesk_ui::KeyModifiers modifiers);

// Whether a character key's text repeats the input method's last commit (a single space, the
// commit itself, or a prefix or suffix of it), so that the key is not applied a second time.
bool key_echoes_commit(std::string_view key_text, std::string_view commit);

}  // namespace vesk_app
