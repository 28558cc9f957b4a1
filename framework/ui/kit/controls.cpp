/*
 * Builds the switch, radio group and form field as reactive elements. Each public function hands
 * its spec to `reactive` with a pair of functions: the track function reads the signals the
 * control depends on, and the build function reads the same signals untracked and assembles the
 * element tree. A signal used by a build function therefore has to be read in its track function
 * too, or a change to it alone would not bring a rebuild. Looks come from the recipe in force,
 * addressed by variant number, and parts refer to each other through names derived from the spec's
 * ids.
 */
#include "framework/ui/kit/controls.h"

#include <memory>
#include <utility>

#include <fmt/format.h>

#include "framework/ui/element/control_handlers.h"
#include "framework/ui/kit/part_helpers.h"
#include "framework/ui/theme/role_style_apply.h"
#include "framework/ui/widgets/text_field.h"

namespace vesk_ui::kit {
namespace {

// These numbers are passed to `KitRecipe::style` and select rows of the built-in recipe's table,
// so they have to change together with it. Variant 23, for example, is the row that chooses
// between `field-error` and `input`.
constexpr std::uint8_t kSwitchRowVariant = 11;
constexpr std::uint8_t kSegmentedGroupVariant = 12;
constexpr std::uint8_t kSegmentVariant = 13;
constexpr std::uint8_t kSegmentLabelVariant = 14;
constexpr std::uint8_t kGroupVariant = 16;
constexpr std::uint8_t kOptionVariant = 17;
constexpr std::uint8_t kInputVariant = 23;
constexpr std::uint8_t kFloatingLabelVariant = 24;
constexpr std::uint8_t kErrorVariant = 25;
constexpr std::uint8_t kLabelVariant = 26;

// The floating label's room above the text, added to the input's top padding.
constexpr float kFloatingLabelRoom = 14.0f;
constexpr float kMultilineHeight = 120.0f;
constexpr float kMultilineMinHeight = 96.0f;

Element flex(ElementKind::Flex layout, std::string name) { return Element::new_element(ElementKind{layout}, std::move(name)); }

// A reactive element named `name` over a shared copy of `spec`.
template <class Spec>
Element reactive(std::string name, Spec spec, void (*track)(const Spec&), Element (*build)(const Spec&)) {
  // Both closures hold the same immutable spec through a shared pointer, so it lives as long as
  // either of them does and tracking and building cannot see different specs.
  auto shared = std::make_shared<const Spec>(std::move(spec));
  return styled_handler_element(std::move(name), std::make_shared<const TrackingClosure>([shared, track] { track(*shared); }),
                                std::make_shared<const ElementBuilder>([shared, build] { return build(*shared); }));
}

void hook(const SharedRecipe& recipe) { recipe_or_context(recipe)->hook(); }

// The message the field shows: `error`'s when it holds one, else `second_error`'s.
std::optional<std::string> error_message(const FormFieldSpec& spec) {
  if (spec.error) {
    // An `error` signal that exists but holds nothing falls through to `second_error`. An empty
    // string still counts as a message: it hides the second one and puts the field in its error
    // state.
    if (std::optional<std::string> message = spec.error->get_untracked()) return message;
  }
  if (spec.second_error) return spec.second_error->get_untracked();
  return std::nullopt;
}

// The input switched to multi-line, its widget rebuilt only when that changes it.
void make_multiline(Element& input) {
  const std::shared_ptr<CustomWidget> widget = Element::downcast_payload(input);
  const TextInputValue* record = widget ? widget->text_input_value() : nullptr;
  // An input without a text record, or one that is multi-line already, is left alone. The record
  // is read-only here, so the change is made on a clone, from which a new widget kind is built.
  if (record == nullptr || record->multiline) return;
  TextInputValue changed = clone_element_value_record(*record);
  changed.multiline = true;
  input.kind = text_input_widget_kind(std::move(changed));
}

void set_labelled_by(Element& element, std::string value) {
  if (element.style.labelled_by() != value) element.style.put<75>(std::move(value));
}
void set_described_by(Element& element, std::string value) {
  if (element.style.described_by() != value) element.style.put<67>(std::move(value));
}

// Builds the input in an order that matters: rules first, then the widget kind and type,
// semantics, handlers, references to the label and the error, the text record, and the recipe near
// the end. `shown_error` must agree with whether the caller adds an error text, since the input
// refers to that text by name.
Element input_element(const FormFieldSpec& spec, const KitRecipe& recipe, bool shown_error, bool floated) {
  const bool floating = spec.placement == LabelPlacement::Floating;
  // While the floating label rests inside the input it takes the placeholder's place, so the
  // placeholder stays empty until the label has moved up.
  std::string placeholder = floating && !floated ? std::string() : spec.placeholder;
  Element input = text_field(spec.input_id, spec.value.get_untracked(), std::move(placeholder));
  // Attached first, so that the input type below already sees a secure rule.
  input.editor_rules_mut() = std::make_shared<const EditorConfig>(spec.editor_rules);
  if (spec.editor_rules.multiline) {
    make_multiline(input);
    theme::apply_class_token(input, "input");
  } else {
    input = Element::input_type(std::move(input), spec.input_type);
  }
  input = Element::role(std::move(input), role_byte(SemanticRole::TextField));
  A11yState& a11y = input.style.a11y_state_mut();
  a11y.required = spec.required;
  a11y.readonly = spec.editor_rules.read_only;
  // Both flags are written on every build, 0 as well as 1, so the input states them explicitly in
  // either case.
  input.style.put<76>(std::uint8_t{shown_error ? std::uint8_t{1} : std::uint8_t{0}});
  const bool busy = spec.busy && spec.busy->get_untracked();
  input.style.put<77>(std::uint8_t{busy ? std::uint8_t{1} : std::uint8_t{0}});
  // Overrides the `input_type` of the spec. It also covers a multi-line field, for which the
  // branch above sets no type.
  if (spec.editor_rules.secure) input = Element::input_type(std::move(input), InputType::Password);
  input.handlers_mut().focus_change = form_field_flag_handler(spec.on_blur, spec.has_focus);
  // An accepted edit goes on to `on_change` with the same text; a refused one stops there. A field
  // without an edit handler accepts every edit.
  TextChangeHandler edit = spec.edit_handler ? spec.edit_handler : TextChangeHandler([](std::string_view) { return true; });
  input.handlers_mut().input = form_field_chained_handler<std::string_view>(std::move(edit), spec.on_change);

  // Without a visible label the text goes on the input itself. With one, the input refers to the
  // label element by name, and that name has to match the one `label_text` gives it.
  if (spec.placement == LabelPlacement::None) {
    input = Element::label(std::move(input), spec.label);
  } else {
    set_labelled_by(input, spec.input_id + ".label");
  }
  if (shown_error) set_described_by(input, spec.input_id + ".error");

  Boxed<InputSpec>& record = input.style.text_input_mut();
  // A record is created only if the input has none, so values already there survive unless the
  // spec sets them below.
  if (!record.has_value()) record = Boxed<InputSpec>(InputSpec{});
  if (!spec.first_text.empty()) record->name = spec.first_text;
  if (spec.third_text) record->pattern = spec.third_text;
  if (spec.input_flag != InputSpec::kNone) record->max_length = spec.input_flag;
  if (spec.required) record->required = 1;
  if (!spec.attributes.empty()) {
    AttributeList& attributes = input.style.prop_81_mut();
    attributes.insert(attributes.end(), spec.attributes.begin(), spec.attributes.end());
  }

  RecipeState look;
  look.invalid = shown_error;
  input = recipe.style(kInputVariant, look, std::move(input));
  if (spec.editor_rules.multiline) {
    // After the recipe, whose input variant sizes a one-line control: a text area keeps its room.
    input = Element::height(std::move(input), kMultilineHeight);
    input = Element::min_height(std::move(input), kMultilineMinHeight);
  }
  return input;
}

Element label_text(const FormFieldSpec& spec) { return Element::text_named(spec.input_id + ".label", spec.label); }

// Wraps the styled input together with its label as the placement asks. It has to run after
// `input_element`, because the floating case works from the padding the input already has. With
// `None` the input comes back unwrapped.
Element place_label(const FormFieldSpec& spec, const KitRecipe& recipe, Element input, bool floated) {
  const std::string labelled = spec.field_id + ".labelled";
  switch (spec.placement) {
    case LabelPlacement::Above: {
      Element column = Element::gap_token(flex({Axis::Vertical, Justify::Start, AlignItems::Stretch}, labelled), 0);
      column = Element::child(std::move(column), recipe.style(kLabelVariant, RecipeState{}, label_text(spec)));
      return Element::child(std::move(column), std::move(input));
    }
    case LabelPlacement::Beside: {
      Element row = Element::gap_token(flex({Axis::Horizontal, Justify::Start, AlignItems::Center}, labelled), 1);
      row = Element::child(std::move(row), recipe.style(kLabelVariant, RecipeState{}, label_text(spec)));
      // Flexing the input lets it take the width the label leaves free in the row.
      return Element::child(std::move(row), Element::flex_one(std::move(input)));
    }
    case LabelPlacement::Floating: {
      const Edges padding = input.style.padding();  // left, top, right, bottom, before the room is added
      input = Element::flex_one(std::move(input));
      Edges grown = padding;
      grown[1] += kFloatingLabelRoom;
      input.style.update_padding(grown);
      RecipeState look;
      look.active = floated;
      Element label = Element::prop_69_on(recipe.style(kFloatingLabelVariant, look, label_text(spec)));
      // With top and bottom padding of 8 the input's top padding grows to 22. The resting label
      // then starts at (14 + 8 + 8) / 2 = 15, half of the total vertical padding, which centres it
      // on a single text line. Once floated it starts at 8 / 2 = 4, inside the added room. The
      // original padding is used here, not the grown one, or the room would count twice.
      const float top = floated ? padding[1] / 2.0f : (kFloatingLabelRoom + padding[1] + padding[3]) / 2.0f;
      label = Element::margin(std::move(label), Edges{padding[0], top, 0.0f, 0.0f});
      Element stack = Element::new_element(ElementKind{ElementKind::Stack{}}, labelled);
      stack = Element::child(std::move(stack), std::move(input));
      return Element::child(std::move(stack), std::move(label));
    }
    case LabelPlacement::None: break;
  }
  return input;
}

}  // namespace

// ---- Switch ----

void track_switch(const SwitchSpec& spec) {
  hook(spec.recipe);
  (void)spec.on.get();
}

Element build_switch_row(const SwitchSpec& spec) {
  // The shared recipe is kept in a local so that the reference taken from it stays valid through
  // the whole build.
  const SharedRecipe in_force = recipe_or_context(spec.recipe);
  const KitRecipe& recipe = *in_force;
  const bool on = spec.on.get_untracked();
  RecipeState look;
  look.active = on;
  Element visual = Element::prop_69_on(recipe.switch_visual(spec.id + ".thumb", look));

  Element row = flex({Axis::Horizontal, Justify::Start, AlignItems::Center}, spec.id);
  row = Element::role(std::move(row), role_byte(SemanticRole::Switch));
  row = Element::tab_index(std::move(row), 0);
  row = Element::checked(std::move(row), checked_state(on));
  row = Element::label(std::move(row), spec.label);
  row = Element::gap_token(std::move(row), 1);
  row = Element::child(std::move(row), std::move(visual));
  // Hiding the label drops only the visible text; the row carries it as its accessible label
  // either way.
  if (spec.show_label) row = Element::child(std::move(row), Element::text_named(spec.id + ".label", spec.label));
  row = recipe.style(kSwitchRowVariant, look, std::move(row));
  return Element::on_press(std::move(row), switch_toggle_handler(spec.on));
}

Element kit_switch(SwitchSpec spec) {
  std::string name = spec.id;
  return reactive(std::move(name), std::move(spec), &track_switch, &build_switch_row);
}

// ---- Radio group ----

void track_radio_group(const RadioGroupSpec& spec) {
  hook(spec.recipe);
  // The empty callback reads the signal for tracking alone, without copying the string out.
  spec.value.with([](const std::string&) {});
}

// Builds the group and then one row per option, comparing each option's value with the current
// one. Values should be unique within a group: two options with the same value would both show as
// selected and get the same element names.
Element build_radio_group(const RadioGroupSpec& spec) {
  const SharedRecipe in_force = recipe_or_context(spec.recipe);
  const KitRecipe& recipe = *in_force;
  const bool horizontal = spec.orientation == Axis::Horizontal;
  Element group = flex({spec.orientation, Justify::Start, horizontal ? AlignItems::Center : AlignItems::Stretch}, spec.id);
  group = Element::role(std::move(group), role_byte(SemanticRole::RadioGroup));
  group = Element::orientation(std::move(group), spec.orientation);
  group = Element::roving(std::move(group), spec.orientation);
  if (spec.label) group = Element::label(std::move(group), spec.label);
  group = recipe.style(spec.segmented ? kSegmentedGroupVariant : kGroupVariant, RecipeState{}, std::move(group));

  const std::string current = spec.value.get_untracked();
  bool any_selected = false;
  // A separate pass, because the first row's place in the tab order depends on the options after
  // it. With options a, b and c, the value "c" gives tab indexes -1, -1, 0; a value that matches
  // none gives 0, -1, -1.
  for (const RadioOption& option : spec.options) any_selected = any_selected || option.value == current;

  for (std::size_t index = 0; index < spec.options.size(); ++index) {
    const RadioOption& option = spec.options[index];
    const bool selected = option.value == current;
    RecipeState look;
    look.active = selected;
    Element label = Element::text_named(fmt::format("{}.{}.label", spec.id, option.value), option.label);
    if (spec.segmented) label = recipe.style(kSegmentLabelVariant, look, std::move(label));

    Element row = flex({Axis::Horizontal, Justify::Start, AlignItems::Center}, fmt::format("{}.{}", spec.id, option.value));
    row = Element::role(std::move(row), role_byte(SemanticRole::Radio));
    row = Element::checked(std::move(row), checked_state(selected));
    row = Element::label(std::move(row), option.label);
    // One stop in the tab order: the selected option, else the first.
    const bool tab_stop = any_selected ? selected : index == 0;
    row = Element::tab_index(std::move(row), tab_stop ? 0 : -1);
    row = Element::child(std::move(row), std::move(label));
    row = Element::on_press(std::move(row), choice_press_handler(option.value, spec.value));
    // Focus changes get a handler over the same option value and signal as a press, so moving the
    // focus between options can act on the selection too.
    row.handlers_mut().focus_change = choice_select_handler(option.value, spec.value);
    group = Element::child(std::move(group), recipe.style(spec.segmented ? kSegmentVariant : kOptionVariant, look,
                                                          std::move(row)));
  }
  return group;
}

Element radio_group(RadioGroupSpec spec) {
  std::string name = spec.id;
  return reactive(std::move(name), std::move(spec), &track_radio_group, &build_radio_group);
}

// ---- Form field ----

void track_form_field(const FormFieldSpec& spec) {
  hook(spec.recipe);
  spec.value.with([](const std::string&) {});
  (void)spec.has_focus.get();
  if (spec.error) spec.error->with([](const std::optional<std::string>&) {});
  if (spec.second_error) spec.second_error->with([](const std::optional<std::string>&) {});
  if (spec.visible) (void)spec.visible->get();
  if (spec.busy) (void)spec.busy->get();
}

Element build_form_field(const FormFieldSpec& spec) {
  // A hidden field becomes an empty placeholder with a name of its own, and neither the input nor
  // its label or error is built. It returns before the recipe is looked up.
  if (spec.visible && !spec.visible->get_untracked()) {
    Element removed = flex({Axis::Vertical, Justify::Start, AlignItems::Stretch}, spec.field_id + ".removed");
    removed.style.put<78>(true);
    return removed;
  }
  const SharedRecipe in_force = recipe_or_context(spec.recipe);
  const KitRecipe& recipe = *in_force;
  const std::optional<std::string> message = error_message(spec);
  // The label floats while the field has focus or holds text, so it comes back down only when an
  // empty field loses focus.
  const bool floated = spec.placement == LabelPlacement::Floating &&
                       (spec.has_focus.get_untracked() || !spec.value.get_untracked().empty());

  // The same `message` decides both the input's error state here and the error element below, so
  // the input's description never names an element that was not added.
  Element labelled = place_label(spec, recipe, input_element(spec, recipe, message.has_value(), floated), floated);
  Element field = Element::gap_token(flex({Axis::Vertical, Justify::Start, AlignItems::Stretch}, spec.field_id), 0);
  field = Element::child(std::move(field), std::move(labelled));
  if (message) {
    // The name has to stay `input_id` plus ".error", which is what `input_element` writes as the
    // input's description.
    Element error = Element::live(Element::text_named(spec.input_id + ".error", *message), "polite");
    field = Element::child(std::move(field), recipe.style(kErrorVariant, RecipeState{}, std::move(error)));
  }
  return field;
}

Element form_field(FormFieldSpec spec) {
  std::string name = spec.field_id;
  return reactive(std::move(name), std::move(spec), &track_form_field, &build_form_field);
}

}  // namespace vesk_ui::kit
