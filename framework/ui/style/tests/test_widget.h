/*
 * Defines a minimal CustomWidget whose single text feeds its layout hash, description and display
 * lines, while measure returns a value-initialized extent and paint adds no operations. No member
 * reads Tag; it only makes each instantiation a separate type, so two widgets with equal text can
 * still differ in type_id.
 */
#pragma once
// A custom widget for the style tests: its description and layout state are one text.
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/style/custom_widget.h"

namespace vesk_ui::style_tests {

template <class Tag>
class TextWidget final : public CustomWidget {
 public:
  explicit TextWidget(std::string text) : text_(std::move(text)) {}
  std::string_view type_name() const override { return "text_widget"; }
  void layout_hash(LayoutHasher& hasher) const override { hasher.write(text_); }
  void description(std::string& out) const override { out += "TextWidget { text: \"" + text_ + "\" }"; }
  WidgetExtent measure(const WidgetMeasureContext&) const override { return {}; }
  std::vector<std::string> display_lines() const override { return {text_}; }
  void paint(const WidgetPaintContext&, float, float, float, float, std::vector<PaintOp>&) const override {}
  bool clips_content() const override { return false; }
  bool focusable() const override { return true; }
  bool is_text_input() const override { return false; }
  vesk_identity::Id128 type_id() const override { return widget_type_id<TextWidget>(); }
  void describe(WidgetDescription& d) const override { d.role = SemanticRole::Text; }
  // Zero counts as inside on both axes and there is no upper limit: (0, 0) is accepted, (-1, 5) is
  // not.
  bool accepts_pointer(vesk_math::Vec2 p) const override { return p.x >= 0 && p.y >= 0; }

 private:
  std::string text_;
};

struct FirstTag {};
struct SecondTag {};
using FirstWidget = TextWidget<FirstTag>;
using SecondWidget = TextWidget<SecondTag>;

}  // namespace vesk_ui::style_tests

// A specialization has to be declared before the first use that would instantiate the primary
// template for the same type, so it stays next to the widget aliases.
template <>
struct vesk::TypeName<vesk_ui::style_tests::FirstWidget> : vesk::NamedAs<"vesk_ui::style_tests::FirstWidget"> {};
template <>
struct vesk::TypeName<vesk_ui::style_tests::SecondWidget> : vesk::NamedAs<"vesk_ui::style_tests::SecondWidget"> {};
