// The layout projection: generated keys, class folding, style interning, failing children, and
// the class and slot regions registered only while a collector is installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/component/tests/tree_fixture.h"
#include "framework/ui/element/view_template.h"
#include "framework/ui/layout/projection.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

// The style cache outlives a single test, so it is emptied before and after each one. Entries left
// by an earlier test would otherwise shift the entry count and cursor that the cache test checks.
class Projection : public TreeTest {
 protected:
  void SetUp() override { clear_style_cache(); }
  void TearDown() override { clear_style_cache(); }
  // A failure is recorded but does not stop the test: the caller gets a default element instead.
  // The error is read only when the check fails, as the streamed message is evaluated only then.
  Element project(Element element) {
    auto projected = project_component_tree(context, std::move(element), std::nullopt, {});
    EXPECT_TRUE(projected) << to_string(projected.error());
    return projected ? std::move(*projected) : Element::default_element();
  }
  ProjectionContext context{arena};
};

Element with_class(std::optional<std::string> base, std::vector<ClassBinding> bindings) {
  Element element(ElementKind{ElementKind::Box{}});
  if (base) element.style.put<63>(std::move(base));
  element.class_bindings_mut() = std::make_unique<ClassBindings>(std::move(bindings));
  return element;
}

TEST_F(Projection, UnnamedElementsAreKeyedByTheirPath) {
  std::vector<Element> children = elements(text("a"), Element::set_name(text("b"), "named"), text("c"));
  // Indices count every sibling, named or not, so "c" becomes vesk:2 although "b" took no
  // generated key. Its child appends its own index, giving vesk:2/0.
  children[2].children = elements(text("c0"));
  const Element root = project(element_with_children(std::move(children)));
  EXPECT_EQ(root.name_text(), "vesk:root");
  EXPECT_EQ(root.children[0].name_text(), "vesk:0");
  EXPECT_EQ(root.children[1].name_text(), "named");
  EXPECT_EQ(root.children[2].name_text(), "vesk:2");
  EXPECT_EQ(root.children[2].children[0].name_text(), "vesk:2/0");
  EXPECT_TRUE(context.path.empty());
}

TEST_F(Projection, ClassBindingsThatReadTrueJoinTheClassListOnce) {
  const Signal<bool> on(true), off(false);
  struct Case {
    const char* what;
    std::optional<std::string> base;
    std::vector<ClassBinding> bindings;
    std::optional<std::string> expected;
  };
  // The double space in the first row must survive: "active" is already there as a whole word, so
  // the string is kept as it is. In the third row the second "active" finds the first one already
  // added.
  Case cases[] = {
      {"already among other words", "card  active wide", {{"active", on}, {"muted", off}}, "card  active wide"},
      {"an empty base", std::nullopt, {{"active", on}}, "active"},
      {"appended after the base", "card", {{"active", on}, {"active", on}, {"muted", off}}, "card active"},
      {"every binding false", std::nullopt, {{"muted", off}}, std::nullopt},
  };
  for (Case& c : cases) {
    Element element = with_class(c.base, std::move(c.bindings));
    // The copy shares the entry list of the element's style, so the rows whose class list does not
    // change can show that projection wrote nothing.
    const Style before = element.style;
    const Element projected = project(std::move(element));
    EXPECT_EQ(projected.style.prop_63(), c.expected) << c.what;
    EXPECT_FALSE(projected.class_bindings()) << c.what;
    if (c.base == c.expected) {
      EXPECT_TRUE(projected.style.shares_list_with(before)) << c.what << ": untouched";
    }
  }
}

TEST_F(Projection, EqualStylesEndUpSharingOneInstance) {
  Element first(ElementKind{ElementKind::Box{}});
  first.style.set_width(120.0f);
  first.style.set_font_size(14.0f);
  Element second(ElementKind{ElementKind::Box{}});
  second.style.set_font_size(14.0f);
  second.style.set_width(120.0f);
  Element other(ElementKind{ElementKind::Box{}});
  other.style.set_width(121.0f);
  // Guards the premise: the two lists are separate and filled in opposite order, so the sharing
  // found later comes from projection.
  ASSERT_FALSE(first.style.shares_list_with(second.style));

  Element root = project(element_with_children(elements(std::move(first), std::move(second), std::move(other))));
  EXPECT_TRUE(root.children[0].style.shares_list_with(root.children[1].style));
  EXPECT_FALSE(root.children[0].style.shares_list_with(root.children[2].style));

  // Differs only in a neutral entry: italic stored as false, which the write rule would drop.
  Element neutral(ElementKind{ElementKind::Box{}});
  neutral.style.set_width(120.0f);
  neutral.style.set_font_size(14.0f);
  Style::make_mut(neutral.style).push_back(EntryRef::make(StyleProperty::make<22>(false)));
  const Element projected = project(std::move(neutral));
  EXPECT_TRUE(projected.style.shares_list_with(root.children[0].style)) << "a neutral entry does not count";

  // Themes compare by content: two separately built equal themes match, a changed one does not.
  const auto themed = [this](float control_height) {
    // Each call builds a new theme object, so the handles differ even for the same height and a
    // match can come only from comparing contents.
    auto built = std::make_shared<theme::Theme>();
    built->control_height = control_height;
    Element element(ElementKind{ElementKind::Box{}});
    element.style.set_width(120.0f);
    element.style.set_theme(std::move(built));
    return project(std::move(element)).style;
  };
  const Style first_theme = themed(48.0f);
  EXPECT_TRUE(themed(48.0f).shares_list_with(first_theme));
  EXPECT_FALSE(themed(50.0f).shares_list_with(first_theme));
}

TEST_F(Projection, TheCacheReplacesItsEntriesRoundRobinPast32Styles) {
  std::vector<Style> kept;
  // Widths 0 to 32 make 33 distinct styles for 32 places. The last one, width 32, replaces place 0
  // and leaves the cursor at 1. Width 0 then misses and takes place 1, moving the cursor to 2,
  // while width 32 is found in place 0 and the cursor stays.
  for (int i = 0; i < 33; ++i) {
    Element element(ElementKind{ElementKind::Box{}});
    element.style.set_width(static_cast<float>(i));
    kept.push_back(project(std::move(element)).style);
  }
  EXPECT_EQ(style_cache_view().entries, 32u);
  EXPECT_EQ(style_cache_view().cursor, 1u);
  // The first style was replaced: an equal one built again is no longer found, and takes the
  // next place in turn.
  Element again(ElementKind{ElementKind::Box{}});
  again.style.set_width(0.0f);
  Style::make_mut(again.style);
  EXPECT_FALSE(project(std::move(again)).style.shares_list_with(kept[0]));
  EXPECT_EQ(style_cache_view().cursor, 2u);
  Element last(ElementKind{ElementKind::Box{}});
  last.style.set_width(32.0f);
  Style::make_mut(last.style);
  EXPECT_TRUE(project(std::move(last)).style.shares_list_with(kept[32]));
  EXPECT_EQ(style_cache_view().cursor, 2u);
}

TEST_F(Projection, AFailingChildStopsItsLaterSiblings) {
  bool later_set_up = false;
  Element tree = element_with_children(
      elements(text("first"), component("Broken", []() -> Element { throw std::string("no data"); }),
               component("Later", [&] {
                 later_set_up = true;
                 return text("later");
               })));
  // Called directly, since the fixture's helper would count the expected error as a test failure.
  auto projected = project_component_tree(context, std::move(tree), std::nullopt, {});
  ASSERT_FALSE(projected);
  EXPECT_EQ(projected.error(), ProjectionError(SetupPanicked{"no data", "Broken"}));
  EXPECT_FALSE(later_set_up);
  // Two components are declared but one owner exists, since projection ended before Later was set
  // up.
  EXPECT_EQ(context.created_owners.size(), 1u);
  EXPECT_TRUE(context.path.empty()) << "the path is unwound on the failing path too";
}

std::shared_ptr<const ViewTemplate> one_slot_template() {
  auto view = std::make_shared<ViewTemplate>();
  // Each declaration gives a slot an index into the instance's keys, and here they cross: slot 0
  // points to key 1, slot 1 to key 0. Using the slot number itself would name slot 0 row.title
  // instead of row.flag.
  view->slots = {SlotDeclaration{1}, SlotDeclaration{0}};
  return view;
}

Element templated(Signal<bool> flag, Signal<std::string> caption) {
  Element element = Element::set_name(Element(ElementKind{ElementKind::Box{}}), "row");
  element.template_instance_mut() = std::make_unique<TemplateInstance>();
  element.template_instance_mut()->view = one_slot_template();
  element.template_instance_mut()->keys = {make_shared_text("row.title"), make_shared_text("row.flag")};
  // Three values against two declarations: slot 0 follows a bool, slot 1 holds fixed text, and
  // slot 2 follows a string with no declaration behind it.
  element.template_instance()->slots.push_back(SlotValue{SlotValue::BoolSignal{flag}});
  element.template_instance()->slots.push_back(SlotValue{SlotValue::Text{"static"}});
  element.template_instance()->slots.push_back(SlotValue{SlotValue::TextSignal{caption}});
  return element;
}

TEST_F(Projection, WithoutACollectorClassBindingsAndSlotsMakeNoRegion) {
  const Signal<bool> flag(true);
  const Signal<std::string> caption("c");
  ASSERT_FALSE(region_collector_installed());
  // The signals are made before the scope opens, so an effect found in it could come only from the
  // projection.
  ScopeHandle scope = reactive_scope([&] {
    std::vector<Element> children = elements(with_class(std::nullopt, {{"active", flag}}), templated(flag, caption));
    project(element_with_children(std::move(children)));
  });
  EXPECT_TRUE(scope.scope()->entries.borrow()->empty()) << "no effect was created";
  EXPECT_TRUE(context.region_records.empty());
}

TEST_F(Projection, ACollectorReceivesClassAndSlotRegionsThatFollowTheirSignals) {
  const Signal<bool> flag(false);
  const Signal<std::string> caption("c");
  std::vector<RegionRecord> collected;
  {
    RegionCollectorInstall collector;
    project(element_with_children(
        elements(Element::set_name(with_class(std::nullopt, {{"active", flag}}), "toggle"), templated(flag, caption))));
    // The records have to be taken inside the block, because the collector is uninstalled when it
    // goes out of scope.
    collected = collector.take();
  }
  EXPECT_FALSE(region_collector_installed());
  // The three are the class binding, slot 0 and slot 2; the fixed text in slot 1 has nothing to
  // follow and makes none. Each key ends in the element's place in the tree, so root/1 is the
  // second child.
  ASSERT_EQ(collected.size(), 3u);
  EXPECT_EQ(collected[0].key, "toggle@class@root/0");
  EXPECT_EQ(collected[1].key, "row.flag@slot0@root/1");
  EXPECT_EQ(collected[1].slot, 0u);
  EXPECT_EQ(text_of(collected[1].fed_key), "row.flag");
  EXPECT_EQ(collected[2].key, "@slot2@root/1") << "a slot the template does not declare feeds no key";
  for (const RegionRecord& record : collected) {
    EXPECT_EQ(record.mode, 0u);
    EXPECT_FALSE(record.content);
    EXPECT_EQ(record.producer->produce().key, "");
  }
  // One signal drives both the class region and slot 0, so a single set marks both; slot 2 waits
  // for caption.
  flag.set(true);
  EXPECT_TRUE(collected[0].region->dirty);
  EXPECT_TRUE(collected[1].region->dirty);
  EXPECT_FALSE(collected[2].region->dirty);
  caption.set("d");
  EXPECT_TRUE(collected[2].region->dirty);
  EXPECT_TRUE(context.region_records.empty()) << "class and slot regions go to the collector only";
}

TEST(ProjectionDeathTest, ADisposedClassBindingSignalStopsWithItsDiagnostic) {
  std::optional<Signal<bool>> kept;
  // The signal belongs to the scope it is made in. The handle in kept outlives that scope, so
  // after dispose it still exists, but reading it during projection ends the process.
  ScopeHandle scope = reactive_scope([&] { kept.emplace(true); });
  scope.dispose();
  OwnerArena arena;
  ProjectionContext context(arena);
  EXPECT_DEATH((void)project_component_tree(context, with_class(std::nullopt, {{"gone", *kept}}), std::nullopt, {}),
               "Signal<bool> created at");
}

}  // namespace
