// Geometry conversion: templates are instantiated on a working copy, metadata is refused with the
// first offender's error, and the copy shares names, styles and handlers with the source.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/element/geometry.h"
#include "framework/ui/element/view_template.h"

namespace {

using namespace vesk_ui;

// The host is named "host" so a test can tell whether a converted element is the host itself or
// what its template produced. The slots are moved in, and leaving them out gives a view with no
// slot values.
Element with_template(std::shared_ptr<const ViewTemplate> view, SlotTable slots = {}) {
  Element element = Element::with_name("host");
  element.template_instance_mut() = std::make_unique<TemplateInstance>();
  element.template_instance_mut()->view = std::move(view);
  element.template_instance_mut()->slots = std::move(slots);
  return element;
}

// Conversion is expected to refuse this element because it has a component part, even though the
// factory would build a plain default element if it were run.
Element component_element() {
  Element element = Element::default_element();
  element.component_mut() = ComponentPart{"probe", [] { return Element::default_element(); }};
  return element;
}

// Mode 0 is set on purpose: the element is still refused as DynamicRegion below, so it is the
// presence of a region that counts, not a nonzero mode.
Element empty_region_element() {
  Element element = Element::default_element();
  element.region_mut().mode = 0;
  return element;
}

class NoopHook final : public RuntimeViewHook {
 public:
  void release() override {}
};

TEST(Geometry, TemplatesInstantiateOnAWorkingCopy) {
  // With no rows and no roots there is nothing to build, so the result is an unnamed Box marked as
  // a wrapper. The host's own name is not carried over.
  auto empty_view = std::make_shared<ViewTemplate>();
  const auto plain = to_geometry(with_template(empty_view));
  ASSERT_TRUE(plain);
  EXPECT_TRUE(std::holds_alternative<ElementKind::Box>(plain->kind.value));
  EXPECT_TRUE(plain->wrapper_flag);
  EXPECT_EQ(plain->name_text(), "");
  EXPECT_FALSE(plain->template_instance());

  auto view = std::make_shared<ViewTemplate>();
  TemplateRow row;
  row.kind = TemplateRow::BuiltFromSlot;
  row.slot = 0;
  // The slot's value arrives by value, and std::get throws if slot 0 holds anything other than
  // Text, so the slot table below has to match this row.
  row.build_from_slot = [](SlotValue value, SlotTable&) {
    return Element::with_name(std::get<SlotValue::Text>(value.value).text);
  };
  // Both references are plain indexes: slot 1 must exist in the table, and row 0 is the row pushed
  // just below.
  row.children = {TemplateRef::slot(1)};
  view->rows.push_back(std::move(row));
  view->roots = {TemplateRef::row(0)};
  SlotTable slots(2);
  slots[0].value = SlotValue::Text{"from-slot"};
  std::vector<Element> children;
  children.push_back(Element::with_name("one-shot"));
  slots[1].value = SlotValue::Children{std::move(children)};
  const Element source = with_template(view, std::move(slots));
  // The second pass would fail if the first had moved the text out of the source's slots instead
  // of working on a copy.
  for (int pass = 0; pass < 2; ++pass) {
    const auto converted = to_geometry(source);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->name_text(), "from-slot");
    // Children cannot be cloned: the working table holds an empty slot in their place.
    EXPECT_TRUE(converted->children.empty());
  }
  // After both conversions the source still holds its text and its one child, although the child
  // was missing from each result.
  EXPECT_EQ(std::get<SlotValue::Text>(source.template_instance()->slots[0].value).text, "from-slot");
  EXPECT_EQ(std::get<SlotValue::Children>(source.template_instance()->slots[1].value).elements.size(), 1u);
}

TEST(Geometry, MetadataIsRefusedWithTheFirstOffender) {
  auto component_view = std::make_shared<ViewTemplate>();
  TemplateRow row;
  // The component appears only once the row is built, so this case is refused only if what the
  // template produces is checked too.
  row.build = [] { return component_element(); };
  component_view->rows.push_back(std::move(row));
  component_view->roots = {TemplateRef::row(0)};

  struct Case {
    const char* what;
    Element element;
    GeometryError error;
  };
  std::vector<Case> cases;
  cases.push_back({"template building a component", with_template(component_view), GeometryError::LazyFactory});
  {
    // Both parts are present and LazyFactory is expected, so a component is reported ahead of a
    // region on the same element.
    Element both = component_element();
    both.region_mut().mode = 1;
    cases.push_back({"component and region", std::move(both), GeometryError::LazyFactory});
  }
  {
    // Children are checked in order: "a" and "b" pass, the third stops the walk with
    // DynamicRegion, and the component in the fourth, which would give LazyFactory, is not what
    // gets reported.
    Element parent = Element::default_element();
    parent.children.push_back(Element::with_name("a"));
    parent.children.push_back(Element::with_name("b"));
    parent.children.push_back(empty_region_element());
    parent.children.push_back(component_element());
    cases.push_back({"third child with a region", std::move(parent), GeometryError::DynamicRegion});
  }
  {
    // Carrying both a reference and a view gives Runtime; the next case has the view alone and
    // gives RuntimeView.
    Element runtime = Element::default_element();
    runtime.runtime_ref_mut() = std::make_shared<int>(0);
    runtime.runtime_view_mut() = std::make_unique<NoopHook>();
    cases.push_back({"runtime reference", std::move(runtime), GeometryError::Runtime});
  }
  {
    Element view = Element::default_element();
    view.runtime_view_mut() = std::make_unique<NoopHook>();
    cases.push_back({"runtime view", std::move(view), GeometryError::RuntimeView});
  }
  for (const Case& c : cases) {
    const auto converted = to_geometry(c.element);
    ASSERT_FALSE(converted) << c.what;
    EXPECT_EQ(converted.error(), c.error) << c.what;
  }
}

TEST(Geometry, CopySharesNamesStylesHandlersAndBindings) {
  const Signal<bool> on(false);
  Element source = Element::with_name("root");
  source.style.set_flex_one();
  // An int takes the handler's place because the test only compares the pointer; nothing here may
  // call it.
  source.handlers_mut().press = std::make_shared<int>(1);
  source.handlers_mut().input = std::make_shared<const TextChangeHandler>([](std::string_view) { return true; });
  source.class_bindings_mut() = std::make_unique<ClassBindings>(ClassBindings{{"selected", on}});
  source.interaction = {1, 2, 3, 4};
  source.order = 9;
  source.tag_mut() = std::array<std::uint8_t, 16>{7};
  Element child(ElementKind{ElementKind::Text{"hello", 2}});
  child.slot_origin = {1, 3};
  source.children.push_back(std::move(child));

  const auto copy = to_geometry(source);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name, source.name);
  EXPECT_TRUE(copy->style.shares_list_with(source.style));
  EXPECT_EQ(copy->handlers().press, source.handlers().press);
  EXPECT_EQ(copy->handlers().input, source.handlers().input);
  ASSERT_TRUE(copy->class_bindings());
  // The bindings are copied rather than shared: the two elements own separate lists with equal
  // contents.
  EXPECT_NE(copy->class_bindings().get(), source.class_bindings().get());
  EXPECT_EQ(*copy->class_bindings(), *source.class_bindings());
  EXPECT_EQ(copy->interaction, source.interaction);
  EXPECT_EQ(copy->order, 9);
  EXPECT_EQ(copy->tag(), source.tag());
  ASSERT_EQ(copy->children.size(), 1u);
  EXPECT_EQ(copy->children[0].kind, source.children[0].kind);
  EXPECT_EQ(copy->children[0].slot_origin, (SlotOrigin{1, 3}));
  EXPECT_FALSE(copy->children[0].wrapper_flag);
  ASSERT_EQ(source.children.size(), 1u);
  EXPECT_EQ(source.class_bindings()->size(), 1u);
}

TEST(GeometryDeathTest, DescriptorFromElementStopsOnMetadata) {
  // This call returns an element directly, with no error to inspect, so metadata ends the process
  // with the error's name in the message. EXPECT_DEATH runs the statement in a child process,
  // which keeps the test itself alive.
  EXPECT_EQ(descriptor_from_element(Element::with_name("plain")).name_text(), "plain");
  const Element region = empty_region_element();
  EXPECT_DEATH(descriptor_from_element(region), "geometry is metadata-free: DynamicRegion");
}

}  // namespace
