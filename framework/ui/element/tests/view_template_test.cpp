// View templates: what each row kind builds, how slots are consumed (once), and which root's
// element is the template's result.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/element/view_template.h"

namespace {

using namespace vesk_ui;

Element named_element(const char* name) { return Element::with_name(name); }

// The names are consecutive letters, so a test can work out the expected one from the index.
std::vector<Element> three_named() {
  std::vector<Element> elements;
  for (const char* name : {"x", "y", "z"}) elements.push_back(named_element(name));
  return elements;
}

// A row that makes its element by calling a function. The parameter is a plain function pointer,
// so only lambdas without captures can be passed. Children are given as references to rows or
// slots of the template and not as elements.
TemplateRow built(Element (*build)(), std::vector<TemplateRef> children = {}) {
  TemplateRow row;
  row.kind = TemplateRow::Built;
  row.build = build;
  row.children = std::move(children);
  return row;
}

TEST(ViewTemplate, TheLastRootIsTheResult) {
  ViewTemplate view;
  view.rows.push_back(built([] { return named_element("first"); }));
  view.rows.push_back(built([] { return named_element("second"); }));
  view.rows.push_back(built([] { return named_element("third"); }));
  view.roots = {TemplateRef::row(0), TemplateRef::row(1), TemplateRef::row(2)};
  SlotTable slots;
  EXPECT_EQ(instantiate_roots({slots, view}).name_text(), "third");

  // A template without roots still gives an element: an empty box marked as a wrapper.
  view.roots.clear();
  const Element none = instantiate_roots({slots, view});
  EXPECT_TRUE(none.wrapper_flag);
  EXPECT_TRUE(std::holds_alternative<ElementKind::Box>(none.kind.value));
}

TEST(ViewTemplate, ChildrenSlotAddsEveryElementOnceWithItsOrigin) {
  ViewTemplate view;
  // The slot is named twice on purpose. The first reference takes all three elements and the
  // second finds it empty, so the parent ends up with 3 children and not 6.
  view.rows.push_back(built([] { return named_element("parent"); }, {TemplateRef::slot(1), TemplateRef::slot(1)}));
  view.roots = {TemplateRef::row(0)};
  SlotTable slots(2);
  slots[1].value = SlotValue::Children{three_named()};
  const Element parent = instantiate_roots({slots, view});
  ASSERT_EQ(parent.children.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(parent.children[i].name_text(), std::string(1, static_cast<char>('x' + i)));
    // The second number is the index of the slot the child came from: 1 here, and 0 in the
    // RowKinds test.
    EXPECT_EQ(parent.children[i].slot_origin, (SlotOrigin{1, 1}));
  }
  // The table is passed by reference, so the caller can see that its slot was used up.
  EXPECT_TRUE(slots[1].empty());
}

TEST(ViewTemplate, RowKinds) {
  ViewTemplate view;
  TemplateRow column;
  column.kind = TemplateRow::Column;
  TemplateRow stack;
  stack.kind = TemplateRow::Stack;
  // Refers to the column by its place in the rows, so the order in which they are moved into the
  // view below matters.
  stack.children = {TemplateRef::row(0)};
  TemplateRow from_slot;
  from_slot.kind = TemplateRow::BuiltFromSlot;
  from_slot.slot = 0;
  from_slot.build_from_slot = [](SlotValue value, SlotTable&) {
    return Element::with_name(std::get<SlotValue::Text>(value.value).text);
  };
  // Reads the slot that the builder has already been given, to show that a slot used for building
  // is not applied again as a modifier.
  from_slot.modifiers.push_back({TemplateModifier::SlotRef{0}});
  view.rows = {std::move(column), std::move(stack), std::move(from_slot)};

  SlotTable slots;
  std::vector<Element> out;
  // The last number picks the row, and each call appends its element to the output.
  instantiate_template({slots, view}, 0, 0, out);
  instantiate_template({slots, view}, 0, 1, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].kind, (ElementKind{ElementKind::Flex{Axis::Vertical, Justify::Start, AlignItems::Stretch}}));
  EXPECT_TRUE(out[0].children.empty());
  EXPECT_TRUE(std::holds_alternative<ElementKind::Stack>(out[1].kind.value));
  // A stack row starts from the fill preset, not from the empty style.
  EXPECT_TRUE(out[1].style.shares_list_with(Style::fill_preset()));
  EXPECT_FALSE(out[1].wrapper_flag);
  ASSERT_EQ(out[1].children.size(), 1u);

  // A value slot reaches the builder and marks the element; a Name slot yields a default element
  // and, consumed, is not applied by the modifier that reads the same slot.
  out.clear();
  slots = SlotTable(1);
  slots[0].value = SlotValue::Text{"label"};
  // Three calls on the same row: the first finds a text, the second a name, which is no value to
  // build from, and the third the slot that the second one emptied. Only the first reaches the
  // builder.
  instantiate_template({slots, view}, 0, 2, out);
  slots[0].value = SlotValue::Name{make_shared_text("ignored")};
  instantiate_template({slots, view}, 0, 2, out);
  instantiate_template({slots, view}, 0, 2, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].name_text(), "label");
  EXPECT_EQ(out[0].slot_origin, (SlotOrigin{1, 0}));
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(out[i].name_text(), "");
    EXPECT_TRUE(out[i].wrapper_flag);
    // An element that was not built from the slot's value carries no origin.
    EXPECT_EQ(out[i].slot_origin, SlotOrigin{});
  }
}

TEST(ViewTemplate, SlotModifiers) {
  ViewTemplate view;
  TemplateRow row = built([] { return Element(ElementKind{ElementKind::Box{}}); });
  // One modifier for each of the slots 0 to 5, which hold six different kinds of value below.
  for (std::uint16_t slot = 0; slot < 6; ++slot) row.modifiers.push_back({TemplateModifier::SlotRef{slot}});
  row.modifiers.push_back({TemplateModifier::SlotRef{3}});  // consumed already: nothing
  row.modifiers.push_back({TemplateModifier::SlotRef{40}});  // beyond the table: empty
  // The plus sign turns the lambda into a plain function pointer, the form in which a modifier
  // stores a direct call.
  row.modifiers.push_back({+[](Element& element) { element.order = 7; }});
  view.rows.push_back(std::move(row));

  const auto handler = std::make_shared<int>(5);
  const Signal<bool> on(true);
  SlotTable slots(6);
  slots[0].value = SlotValue::Name{make_shared_text("slot-name")};
  slots[1].value = SlotValue::Press{handler};
  slots[2].value = SlotValue::Class{ClassBinding{"active", on}};
  slots[3].value = SlotValue::Modify{[](Element& element) { element.text.emplace("modified"); }};
  slots[4].value = SlotValue::Text{"a value leaves the element alone"};
  slots[5].value = SlotValue::BoolSignal{on};

  std::vector<Element> out;
  instantiate_template({slots, view}, 0, 0, out);
  ASSERT_EQ(out.size(), 1u);
  const Element& element = out[0];
  EXPECT_EQ(element.name_text(), "slot-name");
  EXPECT_EQ(element.handlers().press, handler);
  // No modifier in the row writes this by itself; it comes with the slots that were applied.
  EXPECT_TRUE(element.style.interactive());
  ASSERT_TRUE(element.class_bindings());
  EXPECT_EQ(*element.class_bindings(), (ClassBindings{{"active", on}}));
  ASSERT_TRUE(element.text);
  EXPECT_EQ(*element.text, "modified");
  // This modifier comes after the used-up slot and the one beyond the table, so neither of them
  // stops the rest.
  EXPECT_EQ(element.order, 7);
  // Every slot ends up empty, including the text, which changed nothing on the element.
  for (const SlotValue& slot : slots) EXPECT_TRUE(slot.empty());
}

TEST(ViewTemplate, CloneCopiesValuesAndEmptiesTheOneShotSlots) {
  SlotValue children{SlotValue::Children{three_named()}};
  SlotValue modify{SlotValue::Modify{[](Element&) {}}};
  SlotValue text{SlotValue::Text{"t"}};
  // A copy of a one-shot value comes out empty, so the same children or callback can never be used
  // in two places.
  EXPECT_TRUE(children.clone_or_empty().empty());
  EXPECT_TRUE(modify.clone_or_empty().empty());
  EXPECT_EQ(std::get<SlotValue::Text>(text.clone_or_empty().value).text, "t");
  // Asking for a copy does not use up the source: all three elements are still there.
  EXPECT_EQ(std::get<SlotValue::Children>(children.value).elements.size(), 3u);
}

TEST(ViewTemplate, CollectChildrenStopsAtTheFirstGap) {
  std::vector<std::optional<Element>> entries;
  entries.emplace_back(named_element("a"));
  entries.emplace_back(named_element("b"));
  entries.emplace_back(std::nullopt);
  // Lies behind the gap and must be dropped, although it is a proper element.
  entries.emplace_back(named_element("c"));
  const std::vector<Element> children = collect_children(std::move(entries));
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[1].name_text(), "b");
}

TEST(ViewTemplateDeathTest, RowBeyondTheTemplateStops) {
  ViewTemplate view;
  view.rows.push_back(built([] { return named_element("only"); }));
  SlotTable slots;
  std::vector<Element> out;
  // The template has one row, so index 1 is the first one out of range. The process stops with a
  // message instead of reading past the end.
  EXPECT_DEATH(instantiate_template({slots, view}, 0, 1, out), "index out of bounds: the len is 1 but the index is 1");
}

}  // namespace
