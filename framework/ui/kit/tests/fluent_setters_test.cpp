// The kit's fluent setters and element makers: what they write, what the default removes, and the
// two places where the target of a write depends on what the element already holds.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/kit/element_makers.h"
#include "framework/ui/text_editor/editor_config.h"

namespace vesk_ui {
namespace {

// Applies setters to a new box and checks both the value read back and whether the style's list
// holds an entry for it. The setters take an element by value and return it, so nested calls run
// from the inside out, and an element that is needed again is cloned first. Two rules run through
// the tests: writing a default removes the entry, and writing an equal value leaves a shared list
// shared. Some setters also look at what the element already holds, so there the order of calls
// matters.
Element named_box_element() { return Element::new_named(ElementKind{ElementKind::Box{}}, "box"); }

// Looks for the entry itself, because a stored default and an absent entry can read the same
// through an accessor.
bool holds(const Element& element, PropertyId id) { return Style::find(element.style.entries(), id).found; }

TEST(FluentSetters, OpacityIsHeldToZeroThroughOne) {
  EXPECT_EQ(Element::opacity(named_box_element(), 1.5f).style.opacity(), 1.0f);
  EXPECT_EQ(Element::opacity(named_box_element(), -0.25f).style.opacity(), 0.0f);
  EXPECT_EQ(Element::opacity(named_box_element(), 0.5f).style.opacity(), 0.5f);
  // Begins at 0.25 so that "left alone" cannot be mistaken for either bound. NaN compares false
  // with both 0 and 1, so a plain clamp would let it through.
  EXPECT_EQ(Element::opacity(Element::opacity(named_box_element(), 0.25f), std::numeric_limits<float>::quiet_NaN()).style.opacity(),
            0.25f)
      << "a NaN is no opacity: the property is left as it was";
}

TEST(FluentSetters, GapTokenFillsAnUnsetGridGapElseWritesTheGap) {
  GridTemplate spaced;
  // One gap that is not zero is enough for the grid to count as set, even though the column gap is
  // still 0.
  spaced.row_gap = 3.0f;
  Element grid = named_box_element();
  grid.style.set_grid_template(Boxed<GridTemplate>(spaced));
  grid = Element::gap_token(std::move(grid), 2);
  // Token 2 is 16. It goes to the element's own gap, and the grid keeps its 3 and 0.
  EXPECT_EQ(grid.style.gap(), 16.0f);
  EXPECT_EQ(grid.style.grid_template()->row_gap, 3.0f);
  EXPECT_EQ(grid.style.grid_template()->column_gap, 0.0f);

  Element fresh = named_box_element();
  // Both gaps are 0 here, so token 1, which is 8, fills the two of them and no separate gap entry
  // (property 10) is made.
  fresh.style.set_grid_template(Boxed<GridTemplate>(GridTemplate{}));
  fresh = Element::gap_token(std::move(fresh), 1);
  EXPECT_EQ(fresh.style.grid_template()->row_gap, 8.0f);
  EXPECT_EQ(fresh.style.grid_template()->column_gap, 8.0f);
  EXPECT_FALSE(holds(fresh, 10));

  // Without a grid template the gap itself is written. The tokens used in this test give 4, 8 and
  // 16 for 0, 1 and 2, and an index past the end is held to the last entry, 24.
  EXPECT_EQ(Element::gap_token(named_box_element(), 0).style.gap(), 4.0f);
  EXPECT_EQ(Element::gap_token(named_box_element(), 9).style.gap(), 24.0f) << "past the scale: its last entry";
}

TEST(FluentSetters, TheDefaultValueRemovesTheEntry) {
  struct Case {
    const char* what;
    PropertyId id;
    // Plain function pointers are enough, since the lambdas below capture nothing.
    Element (*set)(Element);
    Element (*reset)(Element);
  };
  // The border has two rows because its setter writes two entries, 18 for the width and 17 for the
  // colour. Each reset changes one argument and keeps the other, which ties the removal to that
  // argument.
  const Case cases[] = {
      {"z order", 53, [](Element e) { return Element::z_index(std::move(e), 20); },
       [](Element e) { return Element::z_index(std::move(e), 0); }},
      {"corner radius", 19, [](Element e) { return Element::radius(std::move(e), 6.0f); },
       [](Element e) { return Element::radius(std::move(e), 0.0f); }},
      {"border width", 18, [](Element e) { return Element::border(std::move(e), ColorRole::Outline, 1.0f); },
       [](Element e) { return Element::border(std::move(e), ColorRole::Outline, 0.0f); }},
      {"border colour", 17, [](Element e) { return Element::border(std::move(e), ColorRole::Outline, 1.0f); },
       [](Element e) { return Element::border(std::move(e), std::nullopt, 1.0f); }},
      {"margin", 1, [](Element e) { return Element::margin(std::move(e), Edges{1, 2, 3, 4}); },
       [](Element e) { return Element::margin(std::move(e), Edges{}); }},
      {"padding", 0, [](Element e) { return Element::padding_token(std::move(e), 1); },
       [](Element e) {
         // The padding setter takes a token, so the zero edges are written directly to the style.
         e.style.update_padding(Edges{});
         return e;
       }},
      {"text colour", 13, [](Element e) { return Element::fg_role(std::move(e), ColorRole::Danger); },
       [](Element e) { return Element::fg_role(std::move(e), std::nullopt); }},
  };
  for (const Case& c : cases) {
    Element set = c.set(named_box_element());
    // Checked before the reset: if the setter had written nothing, the absence tested next would
    // prove nothing.
    EXPECT_TRUE(holds(set, c.id)) << c.what;
    EXPECT_FALSE(holds(c.reset(std::move(set)), c.id)) << c.what;
  }
}

TEST(FluentSetters, AnUnchangedValueKeepsTheSharedStyle) {
  const auto styled = [](Element element) {
    element = Element::padding_token(Element::radius(Element::z_index(std::move(element), 3), 6.0f), 1);
    element = Element::border(Element::fg_role(std::move(element), ColorRole::Danger), ColorRole::Outline, 1.0f);
    return Element::margin(Element::min_height(Element::flex_one(std::move(element)), 36.0f), Edges{1, 2, 3, 4});
  };
  const Element first = styled(named_box_element());
  // Applies the same values again to a clone, keeping `first` for the comparison. A setter that
  // wrote without comparing first would give the clone its own list.
  const Element second = styled(first.clone());
  // Compares the identity of the lists, not their content; equal but separate lists would fail.
  EXPECT_TRUE(second.style.shares_list_with(first.style));
}

TEST(FluentSetters, FieldSettersWriteInsideTheirRecords) {
  // The tab index and the roving setting live in one focus record, so the second write must keep
  // what the first one put there.
  Element element = Element::roving(Element::tab_index(named_box_element(), -1), Axis::Vertical);
  element = Element::checked(Element::has_popup_menu(Element::orientation(std::move(element), Axis::Horizontal)),
                             CheckedState::True);
  element = Element::disabled(Element::wrap(Element::flex_one(std::move(element))), true);
  EXPECT_EQ(element.style.focus().tab_index, -1);
  EXPECT_EQ(element.style.focus().roving, (RovingFocus{Axis::Vertical, true}));
  // Fields of the record that no setter touched must still have their defaults.
  EXPECT_FALSE(element.style.focus().autofocus);
  EXPECT_EQ(element.style.focus().scope, std::nullopt);
  // Horizontal here and Vertical for roving focus are chosen to differ, so a setter that wrote the
  // other record's axis would be noticed.
  EXPECT_EQ(element.style.a11y_state().orientation, Axis::Horizontal);
  EXPECT_EQ(element.style.a11y_state().has_popup, PopupKind::Menu);
  EXPECT_EQ(element.style.a11y_state().checked, CheckedState::True);
  ASSERT_TRUE(element.style.states().has_value());
  EXPECT_TRUE(element.style.states()->disabled);
  EXPECT_EQ(element.style.flex(), 1.0f);
  EXPECT_TRUE(element.style.wrap());
  EXPECT_EQ(Element::min_height(named_box_element(), 36.0f).style.min_height(), 36.0f);
}

TEST(FluentSetters, ASecureFieldIsAlwaysAPassword) {
  EXPECT_EQ(Element::input_type(named_box_element(), InputType::Email).style.input()->input_type, 1);
  Element secure = named_box_element();
  EditorConfig rules;
  rules.secure = true;
  // The rules are a shared constant object, so they are replaced whole and not edited. They go in
  // before the type is set, because the setter consults the rules the element holds at that
  // moment.
  secure.editor_rules_mut() = std::make_shared<const EditorConfig>(rules);
  // The same request for Email gives 1 on the plain box above and 2 here, where the secure rule
  // wins.
  EXPECT_EQ(Element::input_type(std::move(secure), InputType::Email).style.input()->input_type, 2);
}

TEST(ElementMakers, SpacerTwoChildBoxAndPairs) {
  const Element spacer = Element::spacer();
  EXPECT_TRUE(std::holds_alternative<ElementKind::Spacer>(spacer.kind.value));
  EXPECT_EQ(spacer.style.flex(), 1.0f);

  const Element column = kit::box_with_two_children(Element::with_name("a"), Element::with_name("b"));
  const auto* flex = std::get_if<ElementKind::Flex>(&column.kind.value);
  ASSERT_NE(flex, nullptr);
  EXPECT_EQ(flex->axis, Axis::Vertical);
  // Stretch makes both children as wide as the column.
  EXPECT_EQ(flex->cross, AlignItems::Stretch);
  ASSERT_EQ(column.children.size(), 2u);
  EXPECT_EQ(column.children[1].name_text(), "b");

  const auto names = [](const std::vector<Element>& children) {
    std::vector<std::string> out;
    for (const Element& child : children) out.emplace_back(child.name_text());
    return out;
  };
  EXPECT_EQ(names(kit::pair_to_children(Element::with_name("a"), Element::with_name("b"))),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(names(kit::pair_to_children(Element::with_name("a"), std::nullopt)), (std::vector<std::string>{"a"}));
  // The list ends at the first absent element, so a present second one is not moved up into its
  // place.
  EXPECT_TRUE(kit::pair_to_children(std::nullopt, Element::with_name("b")).empty())
      << "an element after an absent one is dropped";
}

}  // namespace
}  // namespace vesk_ui
