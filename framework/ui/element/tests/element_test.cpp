// Elements: the wrapper test, roles, the builders and setters that live with the record, the child
// order and the release of runtime view hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/element/tests/role_widget.h"

namespace {

using namespace vesk_ui;
using vesk_ui::testing::RoleWidget;

// Makes one style entry from a property id and its payload, so that a test controls exactly which
// ids a list holds.
template <PropertyId Id>
EntryRef entry(PayloadOf<Id> value) {
  return EntryRef::make(StyleProperty::make<Id>(std::move(value)));
}

// Replaces the style whole: entries the element had before are lost, not merged.
Element with_entries(Element element, std::vector<EntryRef> entries) {
  element.style = Style::new_style_arc(std::move(entries));
  return element;
}

TEST(Element, WrapperTest) {
  struct Case {
    const char* what;
    Element element;
    bool wrapper;
  };
  std::vector<Case> cases;
  cases.push_back({"default", Element::default_element(), true});
  // A name alone does not stop an element from being a wrapper.
  cases.push_back({"named default", Element::set_name(Element::default_element(), "indicator.pill"), true});
  cases.push_back({"with_name", Element::with_name("launch-at-login"), true});
  // The kind is Box, just as in a default element, but it was given explicitly. What counts is the
  // wrapper flag, so even an empty style does not make this one a wrapper.
  cases.push_back({"explicit kind, empty style", Element(ElementKind{ElementKind::Box{}}), false});
  cases.push_back({"explicit kind, a padding",
                   with_entries(Element(ElementKind{ElementKind::Box{}}), {entry<0>(Edges{1, 0, 0, 0})}), false});
  {
    // Entries 46 and 95 do not end the wrapper state of a flagged element; the row after it shows
    // that they do not make up for a missing flag either.
    Element flagged = with_entries(Element::default_element(), {entry<46>(0), entry<95>(ThemeHandle{})});
    cases.push_back({"flag set, only 46 and 95", std::move(flagged), true});
  }
  cases.push_back({"explicit kind, only 46 and 95",
                   with_entries(Element(ElementKind{ElementKind::Box{}}), {entry<46>(0), entry<95>(ThemeHandle{})}), false});
  cases.push_back({"default with a background",
                   with_entries(Element::default_element(), {entry<11>(ColorValue::fixed(Srgba{1, 0, 0, 1}))}), false});
  {
    Element negative_zero = Element::default_element();
    // -0.0f == 0.0f holds in floating-point comparison, so expecting false here means that the
    // test for neutral looks at the exact bits.
    negative_zero.style.set_font_size(-0.0f);
    cases.push_back({"font size -0.0", std::move(negative_zero), false});
  }
  {
    Element zero = Element::default_element();
    zero.style.font_size_mut();
    // font_size_mut leaves an entry behind even if nothing is assigned through it. The size is
    // checked so that the row really tests a stored 0.0 and not an empty style.
    EXPECT_EQ(zero.style.size(), 1u);
    cases.push_back({"font size 0.0 left by font_size_mut", std::move(zero), true});
  }
  // NaN is unequal to everything, itself included, and must count as a set value, not as neutral.
  cases.push_back({"NaN flex", with_entries(Element::default_element(), {entry<9>(std::numeric_limits<float>::quiet_NaN())}),
                   false});
  // Ids whose default is not the empty value: the default is neutral, an explicit top-start
  // alignment or a zero tint is not.
  cases.push_back({"stack_align at its default 255", with_entries(Element::default_element(), {entry<2>(255)}), true});
  cases.push_back({"stack_align top-start 0", with_entries(Element::default_element(), {entry<2>(0)}), false});
  cases.push_back({"image tint at its default", with_entries(Element::default_element(), {entry<42>(ImageTint{})}), true});
  cases.push_back({"image tint zero",
                   with_entries(Element::default_element(), {entry<42>(ImageTint{Srgba{0, 0, 0, 0}})}), false});
  {
    // A padding of 1 is not neutral and would end the wrapper state on its own, as the background
    // does in an earlier row. One child is enough to keep it: the style does not decide then.
    Element with_child = with_entries(Element::default_element(), {entry<0>(Edges{1, 1, 1, 1})});
    with_child.children.push_back(Element::default_element());
    cases.push_back({"styled default with children", std::move(with_child), true});
  }
  for (const Case& c : cases) EXPECT_EQ(Element::is_wrapper(c.element), c.wrapper) << c.what;

  const Element plain = Element::default_element();
  EXPECT_TRUE(std::holds_alternative<ElementKind::Box>(plain.kind.value));
  EXPECT_TRUE(plain.wrapper_flag);
  // A default element starts on the one shared empty list, so creating it needs no list of its
  // own.
  EXPECT_TRUE(plain.style.shares_list_with(Style::shared_empty()));
  EXPECT_EQ(plain.interaction, kUnsetInteraction);
  EXPECT_EQ(plain.layout_role, LayoutRole::Geometry);
  EXPECT_EQ(plain.binding_kind, BindingKind::None);
  EXPECT_FALSE(plain.scope);
  EXPECT_FALSE(plain.region().present());
  EXPECT_FALSE(plain.handlers().any());
}

TEST(Element, RolesByKindAndStyle) {
  // Passes an empty style, so the result depends on the kind alone.
  const auto of = [](ElementKind kind) { return Element::effective_role(kind, Style::shared_empty()); };
  EXPECT_EQ(of(ElementKind{ElementKind::Summary{}}), 4);
  EXPECT_EQ(of(ElementKind{ElementKind::Fieldset{}}), 47);
  EXPECT_EQ(of(ElementKind{ElementKind::OrderedList{}}), 20);
  EXPECT_EQ(of(ElementKind{ElementKind::Text{}}), 2);
  EXPECT_EQ(of(ElementKind{ElementKind::Form{}}), 54);
  // A Leaf has no fixed role of its own; the 29 comes back from the widget it holds.
  EXPECT_EQ(of(ElementKind{ElementKind::Leaf{std::make_shared<RoleWidget>(static_cast<SemanticRole>(29))}}), 29);

  // Entry 70 is an explicit role. It wins over the kind, giving 7 where Summary alone gives 4, and
  // over the role a Leaf's widget reports.
  const Style role_style = Style::new_style_arc({entry<70>(7)});
  EXPECT_EQ(Element::effective_role(ElementKind{ElementKind::Summary{}}, role_style), 7);
  EXPECT_EQ(Element::effective_role(ElementKind{ElementKind::Leaf{std::make_shared<RoleWidget>(SemanticRole::Text)}},
                                    role_style),
            7);

  // Both entry points agree on every kind, with and without a role set.
  const auto widget = std::make_shared<RoleWidget>(SemanticRole::Switch);
  for (std::size_t code = 0; code < kElementKindCount; ++code) {
    ElementKind kind;
    // emplace needs its index at compile time while code is a run-time value. The fold compares
    // code with every index and emplaces only on a match: with code 3, the term for I = 3 builds
    // its alternative and the others yield 0.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((code == I ? (kind.value.template emplace<I>(), 0) : 0), ...);
    }(std::make_index_sequence<kElementKindCount>{});
    // A default Leaf has no widget, so it is given one for both functions to ask.
    if (auto* leaf = std::get_if<ElementKind::Leaf>(&kind.value)) leaf->widget = widget;
    for (const Style& style : {Style::shared_empty(), role_style}) {
      EXPECT_EQ(Element::effective_role(kind, style), Element::effective_role_for_semantics(kind, style)) << code;
    }
  }
}

TEST(Element, BuildersAndSetters) {
  std::vector<Element> children;
  children.push_back(Element::with_name("a"));
  children.push_back(Element::with_name("b"));
  const Element column = element_with_children(std::move(children));
  // Columns and rows differ in their cross-axis default as well as in direction: a column
  // stretches its children, a row centers them.
  EXPECT_EQ(column.kind, (ElementKind{ElementKind::Flex{Axis::Vertical, Justify::Start, AlignItems::Stretch}}));
  ASSERT_EQ(column.children.size(), 2u);
  EXPECT_EQ(column.children[1].name_text(), "b");
  EXPECT_FALSE(column.wrapper_flag);
  EXPECT_EQ(row_with_children({}).kind,
            (ElementKind{ElementKind::Flex{Axis::Horizontal, Justify::Start, AlignItems::Center}}));

  Element named = Element::set_name_owned(Element::with_name("old"), "new");
  EXPECT_EQ(named.name_text(), "new");

  Element bold = Element::semibold(Element::default_element());
  EXPECT_EQ(bold.style.font_weight(), 600);
  // Holding a second handle on the list makes the next step a real test: a write would have to
  // give the element a list of its own and end the sharing.
  const Style before = bold.style;
  // Setting the weight it already has must change nothing, so the list stays shared.
  bold = Element::semibold(std::move(bold));
  EXPECT_TRUE(bold.style.shares_list_with(before));

  Element raised = Element::prop_30(Element::default_element(), 2.5f);
  EXPECT_EQ(raised.style.elevation(), 2.5f);
  const Style raised_before = raised.style;
  // The same rule for property 30: a repeated 2.5 leaves the list alone.
  raised = Element::prop_30(std::move(raised), 2.5f);
  EXPECT_TRUE(raised.style.shares_list_with(raised_before));

  const auto handler = std::make_shared<int>(1);
  Element pressable = Element::on_press(Element::default_element(), handler);
  EXPECT_EQ(pressable.handlers().press, handler);
  // Follows from on_press, which sets property 94 besides storing the handler.
  EXPECT_TRUE(pressable.style.interactive());
}

TEST(Element, TransformSetterDropsOnlyTheExactDefault) {
  Style style = Style::new_style_arc({entry<0>(Edges{1, 2, 3, 4})});
  // An exact default is not stored: no entry 89 appears, and the padding stays the only entry.
  style.set_prop_89(Transform2d{});
  EXPECT_EQ(Style::get(style.entries(), 89), nullptr);
  ASSERT_EQ(style.size(), 1u);
  EXPECT_EQ(style.padding(), (Edges{1, 2, 3, 4}));

  Transform2d rotated;
  // -0.0f equals the default rotation in a comparison but differs in its bits, so this transform
  // is kept as an entry.
  rotated.rotation = -0.0f;
  style.set_prop_89(rotated);
  EXPECT_NE(Style::get(style.entries(), 89), nullptr);
}

TEST(Element, TextChangeHandlerStoresAndAccepts) {
  const Signal<std::string> text(std::string("before"));
  const Element input = Element::on_text_change(Element::default_element(), text);
  ASSERT_TRUE(input.handlers().input);
  // The handler returns true for text it accepts, and by then the new value is in the signal, as
  // the next line reads it.
  EXPECT_TRUE((*input.handlers().input)("after"));
  EXPECT_EQ(text.get_untracked(), "after");
}

TEST(Element, HostAttributesShareAndCopy) {
  Element host = with_entries(Element::with_name("host"), {entry<9>(1.0f)});
  host.handlers_mut().press = std::make_shared<int>(3);
  host.class_bindings_mut() = std::make_unique<ClassBindings>(ClassBindings{{"on", Signal<bool>(true)}});
  host.children.push_back(Element::default_element());
  const HostAttributes attributes = Element::host_attributes(host);
  EXPECT_EQ(attributes.name, host.name);
  // The attributes share the host's list and do not copy its entries.
  EXPECT_TRUE(attributes.style.shares_list_with(host.style));
  EXPECT_EQ(attributes.handlers.press, host.handlers().press);
  ASSERT_TRUE(attributes.class_bindings);
  // Compared by contents, because the attributes hold their own copy of the bindings while the
  // host keeps its own.
  EXPECT_EQ(*attributes.class_bindings, *host.class_bindings());
}

// A z of 0 is left unwritten, so such an element has no z-index entry and the order has to fall
// back on the default.
Element z_named(const char* name, std::int16_t z) {
  Element element = Element::with_name(name);
  if (z != 0) element.style.set_z_index(z);
  return element;
}

TEST(Element, ChildOrderByZThenReferencePosition) {
  // "first" is listed twice on purpose, at 0 and 2. The earliest position counts: 0 puts it before
  // "second" at 1, where 2 would put it after.
  std::vector<Element> reference;
  reference.push_back(Element::with_name("first"));
  reference.push_back(Element::with_name("second"));
  reference.push_back(Element::with_name("first"));
  struct Case {
    Element a;
    Element b;
    bool before;
  };
  // The z-index decides first: -1 goes before 0 even though "second" is listed later. At equal z
  // the listed position decides, and a listed name goes before an unlisted one. Two unlisted names
  // are not before each other, as a strict ordering needs for elements that tie.
  Case cases[] = {
      {z_named("second", -1), z_named("first", 0), true},
      {z_named("first", 1), z_named("second", 0), false},
      {z_named("first", 0), z_named("second", 0), true},
      {z_named("second", 0), z_named("first", 0), false},
      {z_named("second", 0), z_named("unlisted", 0), true},
      {z_named("unlisted", 0), z_named("second", 0), false},
      {z_named("unlisted", 0), z_named("other", 0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(element_child_order(reference, c.a, c.b), c.before) << c.a.name_text();
}

// Appends its name to a log on release, so a test can read the order. The log is held by reference
// and has to outlive the hook.
class RecordingHook final : public RuntimeViewHook {
 public:
  RecordingHook(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void release() override { log_.push_back(name_); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

TEST(Element, ReleaseHooksChildrenLastToFirstThenElement) {
  // Declared before root, so it is destroyed after root and the hooks' reference stays valid
  // throughout.
  std::vector<std::string> log;
  Element root = Element::default_element();
  root.runtime_view_mut() = std::make_unique<RecordingHook>(log, "root");
  for (const char* name : {"a", "b"}) {
    Element child = Element::default_element();
    child.runtime_view_mut() = std::make_unique<RecordingHook>(log, name);
    Element grandchild = Element::default_element();
    grandchild.runtime_view_mut() = std::make_unique<RecordingHook>(log, std::string(name) + ".1");
    child.children.push_back(std::move(grandchild));
    root.children.push_back(std::move(child));
  }
  release_element_hooks(root);
  // The root's children are taken from last to first, b then a, and each one's own child goes
  // before it; the root comes last.
  EXPECT_EQ(log, (std::vector<std::string>{"b.1", "b", "a.1", "a", "root"}));
  EXPECT_FALSE(root.runtime_view());
  // The first pass removed the hooks, so a second one finds none and the log stays at five names.
  release_element_hooks(root);
  EXPECT_EQ(log.size(), 5u);
}

}  // namespace
