// The text field drawn by the paint pass: a password field's ops carry its bullets, never its value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/paint/element_content_paint.h"
#include "framework/paint/paint_pass.h"
#include "framework/ui/layout/tests/tree_fixture_nodes.h"
#include "framework/ui/widgets/text_field.h"

namespace vesk_paint {
namespace {

using namespace vesk_ui;
using vesk_ui::testing::laid_node;
using vesk_ui::testing::style_entry;

// Runs the content step alone at full alpha, with the theme, visual state and text attributes it
// needs worked out from the node.
std::vector<PaintOp> field_content(const LayoutNode& node) {
  const ThemeHandle theme = theme::theme_or_default();
  const std::optional<NodeVisualState> vs = node_visual_state(node, *theme);
  std::vector<PaintOp> ops;
  paint_element_content(node, ops, *theme, 1.0f, vs, text_attributes(node, *theme, vs, 1.0f));
  return ops;
}

// Keeps the strings of the text ops in paint order and skips other kinds of op.
std::vector<std::string> texts(const std::vector<PaintOp>& ops) {
  std::vector<std::string> out;
  for (const PaintOp& op : ops) {
    if (const auto* text = std::get_if<PaintOp::Text>(&op.value)) out.push_back(text->text);
  }
  return out;
}

TEST(TextFieldPaintPass, APasswordFieldShowsBulletsNeverItsValue) {
  InputSpec password;
  password.input_type = static_cast<std::uint8_t>(InputType::Password);
  TextInputValue value;
  // Six characters but seven bytes in UTF-8, so the six bullets expected below show that the mask
  // counts characters and not bytes.
  value.value = "s3cr\u00E9t";
  value.focused = true;
  // Both nodes share this kind; what makes the first a password field is the InputSpec in its
  // style.
  const ElementKind kind = text_input_widget_kind(value);
  const LayoutNode secret = laid_node(kind, "pw", 0, 0, 200, 44, {},
                                      {style_entry<0>(Edges{14, 12, 14, 12}), style_entry<82>(Boxed<InputSpec>(password))});
  const std::vector<PaintOp> ops = field_content(secret);
  EXPECT_EQ(texts(ops), std::vector<std::string>{"\u2022\u2022\u2022\u2022\u2022\u2022"});

  // The counterpart without an InputSpec: the same value comes out readable, so the bullets above
  // are due to the password type and not to the widget.
  const LayoutNode plain = laid_node(kind, "plain", 0, 0, 200, 44, {}, {style_entry<0>(Edges{14, 12, 14, 12})});
  EXPECT_EQ(texts(field_content(plain)), std::vector<std::string>{value.value});
}

}  // namespace
}  // namespace vesk_paint
