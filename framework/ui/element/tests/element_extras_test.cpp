// The rarely written parts of an element live in a record of their own, made on the first write:
// an element without it must read, hash, move and copy exactly as one whose record is empty.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/element_tree_hash.h"

namespace {

using namespace vesk_ui;

// A hook that does nothing on release; the tests here only ask whether an element holds one.
class CountingHook : public RuntimeViewHook {
 public:
  void release() override {}
};

// An element with every rare part written.
Element with_every_part() {
  Element element = Element::with_name("full");
  element.component_mut() = ComponentPart{"Full", [] { return Element::default_element(); }};
  element.region_mut().mode = 1;
  element.class_bindings_mut() = std::make_unique<ClassBindings>(ClassBindings{{"on", Signal<bool>(true)}});
  element.binding_mut() = ElementBinding{std::make_shared<int>(1), nullptr, nullptr};
  // Written straight into the record, so no interaction bytes or style entry come along as they
  // would with on_press.
  element.handlers_mut().press = std::make_shared<int>(2);
  element.runtime_view_mut() = std::make_unique<CountingHook>();
  element.tag_mut() = std::array<std::uint8_t, 16>{7};
  element.runtime_ref_mut() = std::make_shared<int>(3);
  return element;
}

// Takes the element as const and uses only the reading accessors, so the check cannot create the
// record whose parts it looks for. The label tells which row or step failed.
void expect_no_rare_parts(const Element& element, const char* what) {
  EXPECT_FALSE(element.component()) << what;
  EXPECT_FALSE(element.region().present()) << what;
  EXPECT_FALSE(element.class_bindings()) << what;
  EXPECT_FALSE(element.template_instance()) << what;
  EXPECT_FALSE(element.binding()) << what;
  EXPECT_FALSE(element.handlers().any()) << what;
  EXPECT_FALSE(element.editor_rules()) << what;
  EXPECT_FALSE(element.runtime()) << what;
  EXPECT_FALSE(element.runtime_view()) << what;
  EXPECT_FALSE(element.tag()) << what;
  EXPECT_FALSE(element.runtime_ref()) << what;
}

TEST(ElementExtras, AnEmptyRecordReadsAndHashesAsNone) {
  // Each row writes a part and takes it back out: the element keeps an empty record of its own.
  struct Case {
    const char* what;
    std::function<void(Element&)> write_and_clear;
  };
  // The region row has no reset to call: mode 0 makes a region present, and mode 2 makes it read
  // as none again.
  const std::vector<Case> cases = {
      {"a handler", [](Element& e) { e.handlers_mut().key = std::make_shared<int>(1); e.handlers_mut().key.reset(); }},
      {"a binding", [](Element& e) { e.binding_mut() = ElementBinding{}; e.binding_mut().reset(); }},
      {"a tag", [](Element& e) { e.tag_mut() = std::array<std::uint8_t, 16>{}; e.tag_mut().reset(); }},
      {"a region", [](Element& e) { e.region_mut().mode = 0; e.region_mut().mode = 2; }},
      {"class bindings",
       [](Element& e) {
         e.class_bindings_mut() = std::make_unique<ClassBindings>();
         e.class_bindings_mut().reset();
       }},
  };
  const Element plain = Element::with_name("cell");
  // The baseline must have no record at all, or the loop would only compare one empty record with
  // another.
  ASSERT_EQ(plain.extras_if_any(), nullptr);
  for (const Case& row : cases) {
    Element element = Element::with_name("cell");
    row.write_and_clear(element);
    // Clearing a part does not free the record. Without this check a row could pass on an element
    // that never had one.
    ASSERT_NE(element.extras_if_any(), nullptr) << row.what;
    expect_no_rare_parts(element, row.what);
    EXPECT_EQ(Element::is_wrapper(element), Element::is_wrapper(plain)) << row.what;
    EXPECT_EQ(has_one_shot_metadata(element), has_one_shot_metadata(plain)) << row.what;
    // Equal values and hashes show that an empty record adds nothing to them, so an element whose
    // part was written and cleared still matches its untouched twin.
    EXPECT_EQ(element_subtree_value(element, SubtreeValue::Whole), element_subtree_value(plain, SubtreeValue::Whole))
        << row.what;
    EXPECT_EQ(element_tree_hash(element), element_tree_hash(plain)) << row.what;
  }
}

TEST(ElementExtras, MovesCarryTheRecordAndLeaveAPlainElement) {
  Element source = with_every_part();
  // Taken before the move, because afterwards the source no longer has the handler to compare
  // with.
  const void* press = source.handlers().press.get();
  Element moved(std::move(source));
  EXPECT_TRUE(moved.component());
  EXPECT_EQ(moved.region().mode, 1);
  EXPECT_EQ(moved.handlers().press.get(), press);
  EXPECT_TRUE(moved.runtime_view());
  // Reading the moved-from element is intended here: a move has to leave it usable and without
  // rare parts.
  expect_no_rare_parts(source, "moved from");
  // The moved-from element takes writes again, and assigning over it replaces the record whole.
  source.handlers_mut().scroll = std::make_shared<int>(4);
  EXPECT_TRUE(source.handlers().scroll);
  source = std::move(moved);
  // The scroll handler was written just before the assignment. Its absence shows that the incoming
  // record replaced the old one and was not merged into it.
  EXPECT_FALSE(source.handlers().scroll);
  EXPECT_EQ(source.handlers().press.get(), press);
}

TEST(ElementExtras, ClonesCopyTheSharedPartsAndDropTheOneShotOnes) {
  const Element source = with_every_part();
  const Element copy = source.clone();
  EXPECT_EQ(copy.handlers().press, source.handlers().press);
  EXPECT_EQ(copy.binding()->context, source.binding()->context);
  ASSERT_TRUE(copy.class_bindings());
  // Each element owns its class bindings through a unique pointer, so the clone needs a list of
  // its own: a different address here, equal contents on the next line.
  EXPECT_NE(copy.class_bindings().get(), source.class_bindings().get());
  EXPECT_EQ(*copy.class_bindings(), *source.class_bindings());
  EXPECT_EQ(copy.tag(), source.tag());
  EXPECT_EQ(copy.runtime_ref(), source.runtime_ref());
  // From here on come the parts a clone must not carry: a component part, a region or a view hook
  // belongs to one element and would otherwise be acted on twice.
  EXPECT_FALSE(copy.component());
  EXPECT_FALSE(copy.region().present());
  EXPECT_FALSE(copy.runtime_view());
  // The runtime reference separates the two kinds of clone: clone() kept it above, while
  // clone_without_children() drops it.
  EXPECT_FALSE(copy.clone_without_children().runtime_ref());

  // Only one-shot parts: the copy has nothing rare to hold.
  Element one_shot = Element::with_name("region");
  one_shot.region_mut().mode = 0;
  const Element plain_copy = one_shot.clone();
  // Stricter than finding the parts empty: the clone must not even allocate a record when there is
  // nothing to put into it.
  EXPECT_EQ(plain_copy.extras_if_any(), nullptr);
  expect_no_rare_parts(plain_copy, "clone of a region");
}

}  // namespace
