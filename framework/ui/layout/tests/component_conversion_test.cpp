/*
 * Checks convert_component_tree on small hand-built trees: which parts of an element survive when
 * a slot is turned into a box, and which error comes back when a node cannot be converted. The
 * fixtures' box, text, kids and with build the input, and each test reads the returned
 * std::expected.
 */
#include "framework/ui/layout/component_conversion.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/ui/element/view_template.h"
#include "framework/ui/layout/tests/descriptor_fixtures.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

TEST(ConvertComponentTree, SlotsBecomePlainBoxesAndOtherNodesCopies) {
  // The slot gets a style entry, a marker and a press handler, so the checks below can tell that
  // style and handlers were dropped rather than never there.
  Element slot = with<9>(box("s", kids(text("a", "A"), text("b", "B"))), 1.0f);
  slot.slot_marker = true;
  slot.handlers_mut().press = std::make_shared<int>(1);
  const Element root = with<19>(box("root", kids(std::move(slot))), 4.0f);
  const std::expected<Element, ComponentConversionError> converted = convert_component_tree(root);
  ASSERT_TRUE(converted.has_value());
  // An ordinary node's copy shares the source's style list, while the slot's box has the shared
  // empty one. The slot's name and children carry over.
  EXPECT_TRUE(converted->style.shares_list_with(root.style));
  EXPECT_EQ(converted->name, root.name);
  const Element& box_of_slot = converted->children.at(0);
  EXPECT_EQ(box_of_slot.name_text(), "s");
  EXPECT_EQ(box_of_slot.kind, ElementKind{ElementKind::Box{}});
  EXPECT_TRUE(box_of_slot.style.shares_list_with(Style::shared_empty()));
  EXPECT_FALSE(box_of_slot.handlers().any());
  ASSERT_EQ(box_of_slot.children.size(), 2u);
  EXPECT_EQ(box_of_slot.children[1].name_text(), "b");
}

TEST(ConvertComponentTree, TheFirstOffenderNamesTheKind) {
  struct Case {
    const char* name;
    void (*mark)(Element&);
    ComponentConversionError expected;
  };
  const Case cases[] = {
      {"region part", [](Element& e) { e.region_mut().mode = 0; }, ComponentConversionError::RegionPart},
      {"template", [](Element& e) { e.template_instance_mut() = std::make_unique<TemplateInstance>(); },
       ComponentConversionError::Template},
      {"component",
       [](Element& e) { e.component_mut() = ComponentPart{"C", [] { return Element::default_element(); }}; },
       ComponentConversionError::Component},
      {"runtime", [](Element& e) { e.runtime_ref_mut() = std::make_shared<int>(2); }, ComponentConversionError::Component},
      {"region before component",
       [](Element& e) {
         // Both marks sit on one element, with the component set first, so the expected RegionPart
         // shows that the region wins whatever the order of marking.
         e.component_mut() = ComponentPart{"C", [] { return Element::default_element(); }};
         e.region_mut().mode = 1;
       },
       ComponentConversionError::RegionPart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element second = box("second");
    c.mark(second);
    // The marked element follows an unmarked sibling under an unmarked root, so the error must
    // come from a walk that goes past both.
    const Element root = box("root", kids(box("first"), std::move(second)));
    const std::expected<Element, ComponentConversionError> converted = convert_component_tree(root);
    ASSERT_FALSE(converted.has_value());
    EXPECT_EQ(converted.error(), c.expected);
  }
}

}  // namespace
