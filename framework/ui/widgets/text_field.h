#pragma once
// The text field: a one-line or multi-line input carried by a Leaf element. Its state is a
// `TextInputValue` held by the `TextInput` widget, which layout measures, the paint pass draws and
// the semantic tree describes. The value is never changed in place: a change builds a new widget,
// so an unchanged field keeps its shared payload and its fingerprint.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/style/custom_widget.h"
#include "framework/ui/style/text_input_identity.h"
#include "framework/ui/style/text_input_value.h"

namespace vesk_ui {

class TextInput final : public CustomWidget {
 public:
  explicit TextInput(TextInputValue value) : value_(std::move(value)) {}

  const TextInputValue& value() const { return value_; }

  // "TextInput { value: N characters #digest, ... }": the value by its length and a keyed digest
  // only, so neither logs nor signatures carry a secret; equal values give equal texts.
  void description(std::string& out) const override;
  std::string_view type_name() const override { return "text_input"; }
  WidgetExtent measure(const WidgetMeasureContext& context) const override;
  // The value, or the placeholder while the value is empty.
  std::vector<std::string> display_lines() const override;
  void paint(const WidgetPaintContext& context, float x0, float y0, float x1, float y1,
             std::vector<PaintOp>& ops) const override;
  std::optional<AccessibilityMarkup> accessibility_description(const Style& style) const override;
  void describe(WidgetDescription& description) const override;
  std::vector<SemanticAction> accessibility_actions() const override;
  // "text_field", focused, multiline and the icon names: value and placeholder leave layout alone.
  void layout_hash(LayoutHasher& hasher) const override;
  bool equals(const CustomWidget& other) const override;
  vesk_identity::Id128 type_id() const override { return widget_type_id<TextInput>(); }
  const TextInputValue* text_input_value() const override { return &value_; }
  std::shared_ptr<const CustomWidget> with_text_input_value(TextInputValue value) const override;
  bool focusable() const override { return true; }
  bool accepts_pointer(vesk_math::Vec2) const override { return true; }
  bool is_focused() const override { return value_.focused; }
  bool clips_content() const override { return true; }
  bool last_capability() const override { return true; }
  bool is_text_input() const override { return true; }

 private:
  const std::string& shown() const { return value_.value.empty() ? value_.placeholder : value_.value; }
  TextInputValue value_;
};

// The kind record of a Leaf element holding a fresh `TextInput` on `value`.
ElementKind text_input_widget_kind(TextInputValue value);

// A Leaf named `key` holding {value, placeholder = label} on the shared text-field style; a
// non-empty label is also the accessible label (property 65).
Element text_field(std::string_view key, std::string value, std::string label);

// The shared text-field style of the current theme: padding 14/12, radius 12, font size 16,
// border 1 and the "field" class token, built once per thread and theme.
Style text_field_style();
// How many text-field styles this thread keeps (0 once its registry is gone); at most 64, the
// oldest dropped first.
std::size_t text_field_style_count();
inline constexpr std::size_t kTextFieldStyleLimit = 64;

// Sets focused to false in every text input of the tree.
void clear_text_input_focus(Element& tree);
// Sets focused in the text input keyed `key` and clears it in all others; sets `found` when the
// key names an element holding a text input. Only fields whose flag changes get a new widget.
void mark_focused_text_input(Element& tree, std::string_view key, bool& found);

// The first element in pre-order named exactly `name` whose payload is a text input, with its
// widget; an element of that name that is not a text input does not end the search.
struct FoundTextInput {
  const Element* element = nullptr;
  std::shared_ptr<CustomWidget> widget;
  std::string_view value;
  bool focused = false;
};
std::optional<FoundTextInput> find_text_input_by_id(const Element& tree, std::string_view name);
// A copy of that text input's value; empty when there is none.
std::string text_input_value_by_id(const Element& tree, std::string_view name);

}  // namespace vesk_ui
