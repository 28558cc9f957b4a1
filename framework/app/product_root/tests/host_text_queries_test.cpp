/*
 * Checks the queries that map pointer positions and field names to text: hit testing, caret
 * offsets, field geometry, and the choice to bind or unbind the window's text editor. FieldWindow
 * supplies a matching element tree, layout and editor for one input, and tests then make one of
 * these disagree with the others to see which source a query follows. Queries that measure text
 * swap in the window's own font context, so slot_identity is compared around them to show that the
 * outer context comes back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "framework/app/product_root/host_text_queries.h"
#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/window_text_context.h"
#include "framework/ui/layout/tests/text_input_double.h"
#include "framework/ui/measure/measure_slot.h"

namespace vesk_app {
namespace {

using vesk_ui::Element;
using vesk_ui::ElementKind;
using vesk_ui::LayoutNode;

std::shared_ptr<vesk_ui::testing::TextInputDouble> text_input_widget(std::string value = {}) {
  vesk_ui::TextInputValue record;
  record.value = std::move(value);
  return std::make_shared<vesk_ui::testing::TextInputDouble>(std::move(record));
}

// A size of 0 is a legal argument and is used below to reach the fallback size. The input type is
// touched only for secure fields, so a plain field keeps whatever the default style holds.
vesk_ui::Style field_style(float font_size, bool secure) {
  vesk_ui::Style style;
  style.set_font_size(font_size);
  if (secure) style.text_input_mut()->input_type = static_cast<std::uint8_t>(vesk_ui::InputType::Password);
  return style;
}

// A laid-out text input at (x0, y0) of the given size.
LayoutNode field_node(std::string key, vesk_ui::Style style, float x0, float y0, float width, float height) {
  LayoutNode node;
  // The widget in the laid-out node has an empty value. The text under test lives in the element
  // tree and in the editor, so a query cannot pass by reading it from the layout.
  node.kind = ElementKind{ElementKind::Leaf{text_input_widget()}};
  node.key = vesk_ui::make_shared_text(std::move(key));
  node.style = std::move(style);
  node.x0 = x0;
  node.y0 = y0;
  node.x1 = x0 + width;
  node.y1 = y0 + height;
  return node;
}

LayoutNode box_node(std::string key, float x0, float y0, float x1, float y1) {
  LayoutNode node;
  node.key = vesk_ui::make_shared_text(std::move(key));
  node.x0 = x0;
  node.y0 = y0;
  node.x1 = x1;
  node.y1 = y1;
  return node;
}

// A window whose tree holds one text input "field" and whose last layout holds its node.
struct FieldWindow {
  // Members are initialised in declaration order, and window is built from root and field, so both
  // must stay above it. Tests change root and field after construction and expect window to see
  // the new contents.
  ProductRoot root = product_root_new("queries");
  WindowTextField field;
  HostTextWindow window{root, field};

  FieldWindow(std::string text, vesk_ui::Style style, float height = 24.0F) {
    Element element(ElementKind{ElementKind::Leaf{text_input_widget(text)}});
    element.name = vesk_ui::make_shared_text("field");
    // The style is copied here because the layout node takes it by move further down. Element and
    // node must carry the same style, or measuring and geometry would work from different sizes.
    element.style = style;
    Element tree = Element::with_name("root");
    tree.children.push_back(std::move(element));
    root.ui_host.root_element = std::move(tree);
    root.ui_host.frame.last_roots.push_back(field_node("field", std::move(style), 0.0F, 0.0F, 200.0F, height));
    // The editor starts with the same text as the element, so the two agree until a test replaces
    // one of them.
    field.editor = vesk_ui::text_editor_new(text, {});
    field.bound_name = "field";
  }
};

// Returns the address of the font registry now in force, or null when no context is installed. It
// is meant for equality checks only: the same address before and after a call means the context
// was put back.
const void* slot_identity() {
  const auto slot = vesk_ui::MeasureSlot::read();
  return slot->has_value() ? (*slot)->registry.get() : nullptr;
}

// A laid-out text node over the given rectangle holding one line.
LayoutNode text_node(std::string key, float x0, float y0, float x1, float y1, std::string line,
                     std::optional<vesk_ui::TextSelect> select = std::nullopt) {
  LayoutNode node = box_node(std::move(key), x0, y0, x1, y1);
  node.kind = ElementKind{ElementKind::Text{}};
  node.lines.push_back(std::move(line));
  // The property is written only when a selection mode is given, so the other nodes exercise the
  // default, which lets their text be selected.
  if (select) {
    vesk_ui::TextProperties text;
    text.select = select;
    node.style.put<60>(text);
  }
  return node;
}

TEST(HostTextQueries, HitsTheTopmostRootAndKeepsTheContextInForce) {
  FieldWindow fixture("", field_style(16.0F, false));
  const vesk_text::FontStack outer = vesk_text::FontStack::make_default();
  // The outer context is installed before its identity is recorded and lasts for the whole test,
  // so a query that cleared the slot instead of restoring it would be caught.
  const vesk_ui::ScopedMeasureFontStack installed(outer);
  const void* before = slot_identity();

  std::vector<LayoutNode> roots;
  roots.push_back(text_node("under", 0.0F, 0.0F, 100.0F, 100.0F, "under"));
  roots.push_back(text_node("over", 50.0F, 50.0F, 150.0F, 150.0F, "over"));
  // Not selectable: the press goes through to the root beneath.
  roots.push_back(text_node("label", 0.0F, 0.0F, 40.0F, 40.0F, "label", vesk_ui::TextSelect::None));
  // Selected as a whole wherever it is hit.
  roots.push_back(text_node("badge", 200.0F, 0.0F, 300.0F, 40.0F, "badge", vesk_ui::TextSelect::All));
  struct Case {
    const char* what;
    float x, y;
    std::optional<std::string> key;
    std::uint64_t anchor, focus;
    bool select_all;
  };
  // Later roots lie on top. The point (51, 75) is inside both "under" and "over" and goes to
  // "over", one unit from its left edge, hence offset 0. The point (1, 10) is covered by "label",
  // which refuses selection, so "under" gets it. Past the end of a line the offset is the text
  // length, 5.
  const Case cases[] = {
      {"the later of two overlapping roots", 51.0F, 75.0F, "over", 0, 0, false},
      {"under a root that is not selectable", 1.0F, 10.0F, "under", 0, 0, false},
      {"past the end of the line", 99.0F, 10.0F, "under", 5, 5, false},
      {"a root selected as a whole", 210.0F, 10.0F, "badge", 0, 5, true},
      {"outside every root", 400.0F, 400.0F, std::nullopt, 0, 0, false},
  };
  for (const Case& c : cases) {
    const std::optional<DocumentHit> hit = hit_test_document(fixture.window, roots, c.x, c.y);
    // Checked before the hit is examined, so that a miss, which leaves the loop body early, is
    // also held to restoring the context.
    EXPECT_EQ(slot_identity(), before) << "after: " << c.what;
    ASSERT_EQ(hit ? std::optional<std::string>(std::string(vesk_ui::text_of(hit->key))) : std::nullopt, c.key) << c.what;
    if (!hit) continue;
    EXPECT_EQ(hit->anchor, c.anchor) << c.what;
    EXPECT_EQ(hit->focus, c.focus) << c.what;
    EXPECT_EQ(hit->select_all, c.select_all) << c.what;
    ASSERT_EQ(hit->runs.size(), 1U) << c.what;
    EXPECT_EQ(hit->runs[0].text, *c.key) << c.what;
  }

  // An operation that throws leaves the context it found.
  EXPECT_THROW(with_window_text_context(fixture.root.ui_host.text_context,
                                        []() -> int { throw std::runtime_error("measuring failed"); }),
               std::runtime_error);
  EXPECT_EQ(slot_identity(), before);
  // A name that matches no field gives no offset, and this early way out must leave the context
  // alone too.
  EXPECT_FALSE(caret_offset_at(fixture.window, "missing", 10.0F).has_value());
  EXPECT_EQ(slot_identity(), before);
}

TEST(HostTextQueries, CaretOffsetsUnderThePointer) {
  FieldWindow fixture("abc", field_style(20.0F, false));
  const vesk_text::FontStack& fonts = fixture.root.ui_host.text_context;
  // The expected positions come from the same fonts and size as the field. Its node starts at x =
  // 0 and has no padding, so pointer positions can be compared with these offsets directly.
  const float first = text_x_offset(fonts, "abc", 1, 20.0F, false);
  const float second = text_x_offset(fonts, "abc", 2, 20.0F, false);
  const float half_way = (first + second) / 2.0F;
  // The tie below is exact only when both distances to the midpoint are.
  ASSERT_EQ(half_way - first, second - half_way);
  struct Case {
    float x;
    std::size_t offset;
  };
  // Positions left of the text give 0 and those far to the right give the length, 3. Exactly
  // half-way between offsets 1 and 2 the lower one wins.
  for (const Case& c : {Case{-5.0F, 0}, Case{0.0F, 0}, Case{1000.0F, 3}, Case{half_way, 1}, Case{second, 2}}) {
    EXPECT_EQ(caret_offset_at(fixture.window, "field", c.x), c.offset) << c.x;
  }
}

TEST(HostTextQueries, ASecureFieldIsMeasuredOnItsBullets) {
  FieldWindow fixture("ab", field_style(16.0F, true));
  EXPECT_EQ(text_input_flags(fixture.window, "field") & kTextInputSecure, kTextInputSecure);
  // The last argument asks for the width of the bullets in place of the letters. Measuring "ab"
  // itself would generally give another width, and the caret would drift from what is drawn.
  const float past_second = text_x_offset(fixture.root.ui_host.text_context, "ab", 2, 16.0F, true);
  EXPECT_GT(past_second, text_x_offset(fixture.root.ui_host.text_context, "ab", 1, 16.0F, true));
  EXPECT_EQ(caret_offset_at(fixture.window, "field", past_second + 0.5F), 2U);
}

TEST(HostTextQueries, FieldGeometry) {
  // The zero font size makes the geometry report 16 instead, and the padding separates the text
  // origin from the corner of the box.
  vesk_ui::Style style = field_style(0.0F, false);
  style.set_padding({4.0F, 6.0F, 4.0F, 6.0F});
  FieldWindow fixture("", style, 20.0F);
  // Moving the laid-out node by (10, 30) shows that the origin follows the layout: 10 + 4 = 14
  // across and 30 + 6 = 36 down.
  fixture.root.ui_host.frame.last_roots.front().offset_subtree(10.0F, 30.0F);
  const std::optional<TextFieldGeometry> geometry = text_field_geometry(fixture.window, "field");
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(geometry->line_height, 12.0F);
  EXPECT_EQ(geometry->origin_x, 14.0F);
  EXPECT_EQ(geometry->origin_y, 36.0F);
  EXPECT_EQ(geometry->font_size, 16.0F);
  EXPECT_FALSE(text_field_geometry(fixture.window, "elsewhere").has_value());
}

TEST(HostTextQueries, ElementLookupsAndTheBoundValue) {
  FieldWindow fixture("tree text", field_style(16.0F, false));
  // The editor's text is made to differ from the tree's. While a field is bound the value comes
  // from the tree; once the name is reset the editor's own text is returned.
  fixture.field.editor = vesk_ui::text_editor_new("editor text", {});
  EXPECT_EQ(bound_field_value(fixture.window), "tree text");
  fixture.field.bound_name.reset();
  EXPECT_EQ(bound_field_value(fixture.window), "editor text");
  EXPECT_NE(text_input_element(fixture.window, "field"), nullptr);
  EXPECT_EQ(text_input_element(fixture.window, "root"), nullptr);
  // A name that is not a text input has its own result, distinct from 0, which means an input
  // without any flags. Callers must tell the two apart.
  EXPECT_EQ(text_input_flags(fixture.window, "nothing"), kNoTextInput);
  EXPECT_EQ(text_input_flags(fixture.window, "field"), 0);
  EXPECT_TRUE(layout_has_text_input(fixture.window, "field"));
  EXPECT_FALSE(layout_has_text_input(fixture.window, "root"));
}

TEST(HostTextQueries, TextInputSyncDecision) {
  FieldWindow fixture("same", field_style(16.0F, false));
  const Element* tree = &*fixture.root.ui_host.root_element;
  const std::vector<LayoutNode>& roots = fixture.root.ui_host.frame.last_roots;
  WindowTextField bound;
  bound.bound_name = "field";
  bound.editor = vesk_ui::text_editor_new("same", {});
  // The signature is taken from the element in the tree, so this field matches it fully. The two
  // variants below each change one thing, the name or the signature.
  bound.signature = field_signature(tree->children.front());
  WindowTextField other_name;
  other_name.bound_name = "another";
  other_name.editor = vesk_ui::text_editor_new("same", {});
  other_name.signature = bound.signature;
  WindowTextField other_signature;
  other_signature.bound_name = "field";
  other_signature.editor = vesk_ui::text_editor_new("same", {});
  // The field in the tree is not secure, so a secure flag alone is enough to call for a rebind
  // even though name and text agree.
  other_signature.signature.flags = kTextInputSecure;
  const std::vector<LayoutNode> no_roots;
  const TextInputSync nothing{};
  const TextInputSync rebind{TextInputSync::Action::Rebind, "field"};
  const TextInputSync unbind{TextInputSync::Action::Unbind, {}};
  struct Case {
    const char* what;
    std::optional<std::string> key;
    const std::vector<LayoutNode>* roots;
    const WindowTextField* field;
    TextInputSync expected;
  };
  const std::optional<std::string> focused = "field";
  // A rebind needs a remembered key whose input is present both in the layout and in the tree,
  // along with a mismatch in name or signature. If the key, the layout node or the element is
  // absent, a bound field is released.
  for (const Case& c : {Case{"bound alike", focused, &roots, &bound, nothing},
                        Case{"another name", focused, &roots, &other_name, rebind},
                        Case{"another signature", focused, &roots, &other_signature, rebind},
                        Case{"no input laid out", focused, &no_roots, &bound, unbind},
                        Case{"no key remembered", std::nullopt, &roots, &bound, unbind},
                        Case{"input gone from the tree", "gone", &roots, &bound, unbind}}) {
    EXPECT_EQ(text_input_sync_decision(c.key, *c.roots, tree, *c.field), c.expected) << c.what;
  }
  // With no key and nothing bound there is nothing to release, so the decision is to do nothing,
  // not to unbind again.
  fixture.field.bound_name.reset();
  EXPECT_EQ(text_input_sync_decision(std::nullopt, roots, tree, fixture.field), nothing);
}

}  // namespace
}  // namespace vesk_app
