#pragma once
// The kit's switch, radio group and form field. Each is a reactive element: its tracking closure
// calls the recipe's hook and then reads the Signals the control shows, and its builder builds the
// control's tree from those Signals and the recipe, so a change of either rebuilds it. The state
// lives in the caller's Signals; the handlers write them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/kit/kit_context.h"
#include "framework/ui/kit/kit_signals.h"
#include "framework/ui/text_editor/editor_config.h"

namespace vesk_ui::kit {

struct SwitchSpec {
  std::string id;
  std::string label;
  // A hidden label still names the switch for a screen reader.
  bool show_label = true;
  SharedRecipe recipe;
  Signal<bool> on;
};

struct RadioOption {
  std::string value;
  std::string label;
};

struct RadioGroupSpec {
  std::string id;
  std::optional<std::string> label;
  std::vector<RadioOption> options;
  Axis orientation = Axis::Vertical;
  bool segmented = false;
  SharedRecipe recipe;
  Signal<std::string> value;
};

// Where a form field's label goes.
enum class LabelPlacement : std::uint8_t { Above = 0, Floating = 1, Beside = 2, None = 3 };

struct FormFieldSpec {
  // The two Signals every field has; everything else starts empty, off or absent.
  FormFieldSpec(Signal<std::string> text, Signal<bool> focused) : value(text), has_focus(focused) {}

  EditorConfig editor_rules;
  // Names the outer element and "{}.labelled" and "{}.removed".
  std::string field_id;
  // Names the input and "{}.label" and "{}.error".
  std::string input_id;
  std::string label;
  std::string placeholder;
  // The `InputSpec` record's first text, when not empty, and its third, when present.
  std::string first_text;
  std::optional<std::string> third_text;
  // Appended to the input's attributes (property 81), in order.
  std::vector<std::pair<std::string, std::string>> attributes;
  // Answers whether an edit is accepted; only an accepted edit reaches `on_change`.
  TextChangeHandler edit_handler;
  std::optional<std::function<void(std::string_view new_text)>> on_change;
  std::optional<std::function<void()>> on_blur;
  SharedRecipe recipe;
  Signal<std::string> value;
  // Written on every focus change of the input.
  Signal<bool> has_focus;
  // False removes the field.
  std::optional<Signal<bool>> visible;
  // The message under the field: `error`'s when it holds one, else `second_error`'s.
  std::optional<Signal<std::optional<std::string>>> error;
  std::optional<Signal<std::optional<std::string>>> second_error;
  std::optional<Signal<bool>> busy;
  bool required = false;
  LabelPlacement placement = LabelPlacement::Above;
  // The `InputSpec` record's third flag byte, unless 255.
  std::uint8_t input_flag = InputSpec::kNone;
  InputType input_type = InputType::Text;
};

// A row named `id`: the recipe's switch visual "{id}.thumb" and, when shown, the label "{id}.label".
// Pressing it toggles `on`.
Element kit_switch(SwitchSpec spec);
// The container named `id` with one row "{id}.{value}" per option. Pressing a row, or focus
// arriving on it, selects it.
Element radio_group(RadioGroupSpec spec);
// The field named `field_id` around the text input `input_id`, its label and its error message.
Element form_field(FormFieldSpec spec);

// What the builders of the three controls build, and what their tracking closures read.
Element build_switch_row(const SwitchSpec& spec);
Element build_radio_group(const RadioGroupSpec& spec);
Element build_form_field(const FormFieldSpec& spec);
void track_switch(const SwitchSpec& spec);
void track_radio_group(const RadioGroupSpec& spec);
void track_form_field(const FormFieldSpec& spec);

}  // namespace vesk_ui::kit
