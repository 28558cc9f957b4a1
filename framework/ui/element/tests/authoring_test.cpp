// Component authoring: which host attributes reach a Component's root, and how styles and the
// attribute list merge.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/element/authoring.h"

namespace {

using namespace vesk_ui;

// Makes a style entry straight from a property id and its payload, so a test can put an exact list
// into a style, neutral values and repeated attribute keys included, without going through the
// setters.
template <PropertyId Id>
EntryRef entry_of(PayloadOf<Id> value) {
  return EntryRef::make(StyleProperty::make<Id>(std::move(value)));
}

Element boxed() { return Element(ElementKind{ElementKind::Box{}}); }

const ColorValue kRed = ColorValue::fixed(Srgba{1, 0, 0, 1});

// One row of the table. Host and root are factories, so each row builds fresh elements when the
// loop reaches it, and the check sees the attributes and the root after the merge.
struct Case {
  const char* what;
  std::function<Element()> host;
  std::function<Element()> root;
  std::function<void(const HostAttributes& host, const Element& root)> check;
};

TEST(Authoring, HostAttributesReachTheRoot) {
  // The numbers are never read: handlers are compared as shared pointers, so two separate
  // allocations are enough to tell the host's from the root's.
  const auto host_press = std::make_shared<int>(1);
  const auto root_press = std::make_shared<int>(2);
  const Signal<bool> on(true);
  const std::vector<Case> cases = {
      {"a named root keeps its name", [] { return Element::with_name("host"); },
       [] { return Element::set_name(boxed(), "root"); },
       [](const HostAttributes&, const Element& root) { EXPECT_EQ(root.name_text(), "root"); }},
      {"an unnamed wrapper root takes the host's name", [] { return Element::with_name("host"); },
       [] { return Element::default_element(); },
       [](const HostAttributes& host, const Element& root) { EXPECT_EQ(root.name, host.name); }},
      {"a wrapper root takes nothing else",
       [&] {
         // The host carries a handler, a style entry and a class binding at once, so each of the
         // three checks below has something that could have leaked through.
         Element host = Element::on_press(Element::with_name("host"), host_press);
         host.style.set_background(kRed);
         host.class_bindings_mut() = std::make_unique<ClassBindings>(ClassBindings{{"on", on}});
         return host;
       },
       [] { return Element::default_element(); },
       [](const HostAttributes&, const Element& root) {
         // Sharing the common empty list is a stronger result than an empty style: nothing was
         // written to the root's style at all.
         EXPECT_TRUE(root.style.shares_list_with(Style::shared_empty()));
         EXPECT_FALSE(root.handlers().any());
         EXPECT_FALSE(root.class_bindings());
       }},
      {"an empty host style leaves the root's instance", [] { return Element::with_name("host"); },
       [] {
         Element root = boxed();
         root.style.set_background(kRed);
         return root;
       },
       [](const HostAttributes&, const Element& root) { EXPECT_EQ(root.style.size(), 1u); }},
      {"an empty root style shares the host's instance",
       [] {
         Element host = Element::with_name("host");
         host.style.set_background(kRed);
         return host;
       },
       [] { return boxed(); },
       [](const HostAttributes& host, const Element& root) { EXPECT_TRUE(root.style.shares_list_with(host.style)); }},
      {"a repeated host key forces the merge",
       [] {
         Element host = Element::with_name("host");
         // Both pairs use the key k. The root's style is empty, which in the row above is enough
         // to share the host's list, but here the repeat has to be folded first: the root gets a
         // list of its own in which the last value, 2, remains.
         host.style = Style::new_style_arc({entry_of<81>(AttributeList{{"k", "1"}, {"k", "2"}})});
         return host;
       },
       [] { return boxed(); },
       [](const HostAttributes& host, const Element& root) {
         EXPECT_FALSE(root.style.shares_list_with(host.style));
         EXPECT_EQ(root.style.attributes(), (AttributeList{{"k", "2"}}));
       }},
      {"attribute pairs merge by key",
       [] {
         Element host = Element::with_name("host");
         host.style = Style::new_style_arc({entry_of<81>(AttributeList{{"A", "3"}})});
         return host;
       },
       [] {
         Element root = boxed();
         root.style = Style::new_style_arc({entry_of<81>(AttributeList{{"A", "1"}, {"B", "2"}})});
         return root;
       },
       [](const HostAttributes&, const Element& root) {
         // The root's A=1 gives way to the host's A=3, which comes after the pairs the root keeps.
         // That is why B is expected first although the root listed A first.
         EXPECT_EQ(root.style.attributes(), (AttributeList{{"B", "2"}, {"A", "3"}}));
       }},
      {"a host press handler reaches a root without one", [&] { return Element::on_press(Element::with_name("h"), host_press); },
       [] { return boxed(); },
       [&](const HostAttributes&, const Element& root) { EXPECT_EQ(root.handlers().press, host_press); }},
      {"a root keeps its own press handler", [&] { return Element::on_press(Element::with_name("h"), host_press); },
       [&] { return Element::on_press(boxed(), root_press); },
       [&](const HostAttributes&, const Element& root) { EXPECT_EQ(root.handlers().press, root_press); }},
      {"a host Heading around a root Text",
       [] { return Element(ElementKind{ElementKind::Heading{2, "host text", 3}}); },
       [] { return Element(ElementKind{ElementKind::Text{"root text", 0}}); },
       [](const HostAttributes&, const Element& root) {
         // The kind and its numbers, 2 and 3, come from the host; only the text is the root's.
         EXPECT_EQ(root.kind, (ElementKind{ElementKind::Heading{2, "root text", 3}}));
       }},
      {"a host Text around a root Heading",
       [] { return Element(ElementKind{ElementKind::Text{"host text", 4}}); },
       [] { return Element(ElementKind{ElementKind::Heading{1, "root text", 0}}); },
       [](const HostAttributes&, const Element& root) {
         // The same rule the other way round: the root stops being a Heading and takes the host's
         // 4, but keeps its own text.
         EXPECT_EQ(root.kind, (ElementKind{ElementKind::Text{"root text", 4}}));
       }},
      {"a host Text around a root Box", [] { return Element(ElementKind{ElementKind::Text{"host", 1}}); },
       [] { return boxed(); },
       [](const HostAttributes&, const Element& root) {
         // A Box has no text to carry over, so the host's Text kind does not replace it.
         EXPECT_TRUE(std::holds_alternative<ElementKind::Box>(root.kind.value));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Element host = c.host();
    const HostAttributes attributes = Element::host_attributes(host);
    Element root = c.root();
    // This copy shares the root's list, so the comparison after the merge can tell an untouched
    // list from a new one with equal contents.
    const Style root_before = root.style;
    apply_authoring(attributes, root);
    c.check(attributes, root);
    // The check callback is not given root_before, so this row is picked out by its description.
    // The string must stay identical to the one in the table, or the extra expectation is skipped
    // without any failure.
    if (std::string(c.what) == "an empty host style leaves the root's instance") {
      EXPECT_TRUE(root.style.shares_list_with(root_before));
    }
  }
}

TEST(Authoring, StyleEntriesAreSharedNeutralOnesSkippedBackdropAlwaysTaken) {
  Element host = Element::with_name("host");
  // Each host entry takes a different path: 0 is neutral, 9 competes with a value the root has, 33
  // is neutral but taken all the same, and 53 is new to the root.
  host.style = Style::new_style_arc(
      {entry_of<0>(Edges{0, 0, 0, 0}), entry_of<9>(2.0f), entry_of<33>(std::nullopt), entry_of<53>(std::int16_t{3})});
  Element root = boxed();
  // Entry 20 is set only here and has to survive the merge; 9 and 33 are both set on the host as
  // well and lose to it.
  root.style = Style::new_style_arc({entry_of<9>(1.0f), entry_of<20>(12.0f), entry_of<33>(OptionalFloat{5.0f})});
  const HostAttributes attributes = Element::host_attributes(host);
  apply_authoring(attributes, root);

  EXPECT_EQ(Style::get(root.style.entries(), 0), nullptr);  // neutral padding skipped
  EXPECT_EQ(root.style.flex(), 2.0f);
  EXPECT_EQ(root.style.font_size(), 12.0f);
  EXPECT_EQ(root.style.z_index(), 3);
  EXPECT_EQ(root.style.backdrop_override(), std::nullopt);  // taken even though neutral
  const Style::Found flex = Style::find(root.style.entries(), 9);
  const Style::Found host_flex = Style::find(host.style.entries(), 9);
  // Equal identity means the root's list holds the host's own entry, not a second one with an
  // equal value.
  EXPECT_EQ(root.style.entries()[flex.index].identity(), host.style.entries()[host_flex.index].identity());
  // Since the entry is shared, a write through it would show up here; the host still has to read
  // 2.
  EXPECT_EQ(host.style.flex(), 2.0f);
}

TEST(Authoring, HandlersBytesBindingsReachARegionRoot) {
  const Signal<bool> host_on(true);
  const Signal<bool> root_on(false);
  Element host = Element::on_press(Element::with_name("host"), std::make_shared<int>(1));
  host.handlers_mut().dismiss = std::make_shared<int>(2);
  host.binding_mut() = ElementBinding{std::make_shared<int>(3), nullptr, nullptr};
  // Set after on_press, which writes slots 0 and 2 itself and would otherwise overwrite them.
  host.interaction = {1, 2, 3, 4};
  host.class_bindings_mut() = std::make_unique<ClassBindings>(ClassBindings{{"host", host_on}});
  // A wrapper that stands for a region still takes the host's attributes.
  Element root = Element::default_element();
  // Mode 0 counts as a region being present, which sets this root apart from the plain wrapper
  // that takes only a name.
  root.region_mut().mode = 0;
  root.interaction = {9, kUnsetOverride, kUnsetSetting, 8};
  root.class_bindings_mut() = std::make_unique<ClassBindings>(ClassBindings{{"root", root_on}});
  apply_authoring(Element::host_attributes(host), root);

  EXPECT_EQ(root.handlers().press, host.handlers().press);
  EXPECT_EQ(root.handlers().dismiss, host.handlers().dismiss);
  ASSERT_TRUE(root.binding());
  EXPECT_EQ(root.binding()->context, host.binding()->context);
  // The merge goes slot by slot. Slots 0 and 3 are set on the root and keep 9 and 8; slots 1 and 2
  // hold their unset values and take the host's 2 and 3.
  EXPECT_EQ(root.interaction, (InteractionBytes{9, 2, 3, 8}));
  // Both lists are kept, the root's bindings ahead of the host's.
  EXPECT_EQ(*root.class_bindings(), (ClassBindings{{"root", root_on}, {"host", host_on}}));
  // The root never set this flag: the host's on_press wrote it into the host's style, and it
  // arrived with the style.
  EXPECT_TRUE(root.style.interactive());
}

}  // namespace
