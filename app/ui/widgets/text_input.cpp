/*
 * Mounts the kit's form field as a component with the window's theme and a skin of the input's
 * size. element() returns a host that carries a copy of the TextInput, and mounting it runs
 * build(), which sets up the theme, skin, focus flag and field description. The builder that
 * build() returns makes the field from that description and then passes the tree to finish_input,
 * so a rebuilt field gets its icons and height again.
 */
#include "app/ui/widgets/text_input.h"

#include <memory>
#include <utility>

#include "app/ui/theme/app_theme.h"
#include "app/ui/theme/control_skin.h"
#include "framework/ui/component/setup_primitives.h"
#include "framework/ui/kit/component_source.h"
#include "framework/ui/kit/controls.h"
#include "app/ui/widgets/text_widgets.h"
#include "framework/ui/widgets/text_field.h"

namespace murmel_app::ui::widgets {
namespace {

// What the kit field has no setting for: the icons in the input's widget record, and the height
// of a multi-line input, which the kit would give its own text-area height.
void finish_input(vesk_ui::Element& tree, std::string_view input_name, const TextInputOptions& options, float height) {
  // Searches depth first by name. A match ends the descent in that branch, though the siblings of
  // its ancestors are still visited.
  if (tree.name_text() == input_name) {
    // Done before the payload is read, because the tree is moved out and replaced here.
    if (options.multiline) tree = vesk_ui::Element::min_height(vesk_ui::Element::height(std::move(tree), height), height);
    const std::shared_ptr<vesk_ui::CustomWidget> widget = vesk_ui::Element::downcast_payload(tree);
    const vesk_ui::TextInputValue* record = widget ? widget->text_input_value() : nullptr;
    if (record != nullptr && (options.leading_icon || options.trailing_icon)) {
      // The record is read-only, so a copy is changed and installed as a new widget kind. With one
      // icon given, the other is overwritten too; with neither, the record is left as it is.
      vesk_ui::TextInputValue changed = *record;
      changed.leading_icon = options.leading_icon.value_or("");
      changed.trailing_icon = options.trailing_icon.value_or("");
      tree.kind = vesk_ui::text_input_widget_kind(std::move(changed));
    }
    return;
  }
  for (vesk_ui::Element& child : tree.children) finish_input(child, input_name, options, height);
}

}  // namespace

// element() mounts the component under the same constant, and the two must keep using one name for
// this id to match.
vesk_identity::Id128 text_input_component_id() { return vesk_ui::kit::component_source_id(TEXT_INPUT_TYPE_NAME); }

TextInput::TextInput(std::string name, vesk_ui::Signal<std::string> value, std::string placeholder, float width,
                     std::string label, TextInputOptions options, view::WindowPalette palette)
    : name(std::move(name)),
      value(value),
      placeholder(std::move(placeholder)),
      label(std::move(label)),
      width(width),
      height(options.multiline ? MULTILINE_TEXT_INPUT_HEIGHT : TEXT_INPUT_HEIGHT),
      options(std::move(options)),
      palette(palette) {}

// The closure holds a copy of the whole input, so the TextInput may be gone by the time the
// component is mounted.
vesk_ui::Element TextInput::element() const {
  vesk_ui::Element host = vesk_ui::Element::with_name(std::string(TEXT_INPUT_ELEMENT_NAME));
  host.component_mut() = vesk_ui::ComponentPart{TEXT_INPUT_TYPE_NAME, [input = *this] { return input.build(); }};
  return host;
}

vesk_ui::Element TextInput::build() const {
  vesk_ui::provide_context(std::make_shared<const vesk_ui::theme::Theme>(theme::app_theme(palette)));
  const vesk_ui::kit::SharedRecipe skin = theme::provide_control_skin(theme::ControlSkinRecord{1, width, height, palette});
  // Created in the setup, not in the builder below, so rebuilding the field does not reset the
  // focus.
  const vesk_ui::Signal<bool> focused(false);

  vesk_ui::kit::FormFieldSpec spec(value, focused);
  spec.field_id = name + ".field";
  // finish_input finds the input by this same name; if the two differed, the icons and the
  // multi-line height would be silently left out.
  spec.input_id = name;
  spec.label = label;
  spec.placeholder = placeholder;
  spec.placement = vesk_ui::kit::LabelPlacement::None;
  spec.editor_rules.multiline = options.multiline;
  // The field writes every accepted edit back into the caller's Signal.
  spec.on_change = [value = value](std::string_view text) { value.set(std::string(text)); };
  spec.recipe = skin;
  // Both closures share one read-only description. The spec is moved from here and must not be
  // used afterwards.
  auto shared = std::make_shared<const vesk_ui::kit::FormFieldSpec>(std::move(spec));
  return vesk_ui::kit::element_with_handlers(
      std::make_shared<const vesk_ui::kit::TrackingClosure>([shared] { vesk_ui::kit::track_form_field(*shared); }),
      std::make_shared<const vesk_ui::kit::ElementBuilder>(
          [shared, input_name = name, options = options, height = height] {
            vesk_ui::Element field = vesk_ui::kit::build_form_field(*shared);
            finish_input(field, input_name, options, height);
            return field;
          }));
}

}  // namespace murmel_app::ui::widgets
