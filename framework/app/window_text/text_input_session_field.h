#pragma once
// The text field's side of the input method and of the text input session: how an input-method
// event edits the bound field, how the field is described to the session (selection and
// composition in UTF-16 units), and how each kind of session message is applied to the field.
// Sending a message to the Runtime View and the hosted application is the session's own step;
// these operations only change the field and say what must be sent. Main thread only.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app/shell/shell_events.h"
#include "framework/app/window_input/input_records.h"
#include "framework/app/window_text/window_text_field.h"
#include "framework/ui/text_editor/edit_protocol.h"

namespace vesk_app {

// The input method is on but there is no field for its text to go to.
inline constexpr std::string_view kImeWithoutField = "OS IME Enabled with no dest TextField";

// What the session is to be told after an input-method event changed the field.
enum class ImeFollowUp : std::uint8_t { Nothing, Update, End };

struct ImeFieldOutcome {
  bool handled = false;
  ImeFollowUp follow_up = ImeFollowUp::Nothing;
  // The field the End is for (the field is still bound when the session hears of it).
  std::string field_name;
  bool operator==(const ImeFieldOutcome&) const = default;
};

// The input-method event applied to the window's field; the error text is kImeWithoutField.
std::expected<ImeFieldOutcome, std::string_view> ime_event_into_field(TextFieldWindow& window,
                                                                      const ImeEvent& event);

// The Update message describing the bound field: its value in the tree, the editor's selection
// widened to whole characters, and the open composition, in UTF-16 units.
std::optional<text_message::Update> text_field_update(TextFieldWindow& window);

// ---- Session messages applied to the field, one operation per kind. ----
void session_focus(TextFieldWindow& window, std::string_view name);
void session_update(TextFieldWindow& window, const text_message::Update& update);
void session_commit(TextFieldWindow& window, std::string_view name, std::string_view text);
void session_set_selection(TextFieldWindow& window, std::uint32_t start, std::uint32_t end);
void session_delete_surrounding(TextFieldWindow& window, std::string_view name, std::uint32_t before,
                                std::uint32_t after);
void session_action(TextFieldWindow& window, std::string_view name, std::uint8_t action);
void session_end(TextFieldWindow& window);

// The actions that submit the field and end editing (1, 2, 4 and 5); 0 does nothing and any
// other value moves to the next field as Tab does.
inline constexpr std::uint8_t kSubmitActions = 0b110110;

}  // namespace vesk_app
