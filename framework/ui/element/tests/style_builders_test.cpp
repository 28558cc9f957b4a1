// The element constructors and setters of the style code: write-only-when-changed, the per-thread
// text-role cache and switch template registry (with their bypass and teardown), icon ops, the
// text field's icon slot, payload downcasts, and the deep copy behind Element::with_kit_role.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/ui/element/builder_caches.h"
#include "framework/ui/element/element.h"
#include "framework/ui/element/style_builders.h"
#include "framework/ui/element/view_template.h"
#include "framework/ui/style/icon_registry.h"
#include "framework/ui/style/text_input_identity.h"
#include "framework/ui/tests/special_floats.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;
using theme::Theme;

// Makes a theme current for one scope: the constructor pushes a context frame that holds it under
// the Theme type identity, and the destructor pops the top frame. Pushes and pops must nest, so
// use it as a local variable. Copying is deleted because a copy would pop a second time for a
// single push.
struct ThemePush {
  explicit ThemePush(std::shared_ptr<const Theme> theme) {
    ContextFrame frame;
    frame.emplace(vesk::type_identity<Theme>(), std::move(theme));
    push_context_frame(std::move(frame));
  }
  ~ThemePush() { pop_context_frame(); }
  ThemePush(const ThemePush&) = delete;
  ThemePush& operator=(const ThemePush&) = delete;
};

using vesk_ui_test_floats::bits;

// The usual start for the setter tests. A new box has nothing written on its style, so whatever a
// test then finds there came from the setter under test.
Element fresh_box() { return Element::new_element(ElementKind{ElementKind::Box{}}, "box"); }

// A leaf payload whose type id is picked by the test, so the downcast can be checked without
// building a real text field.
class IdentityWidget final : public CustomWidget {
 public:
  explicit IdentityWidget(vesk_identity::Id128 id) : id_(id) {}
  std::string_view type_name() const override { return "identity_widget"; }
  void layout_hash(LayoutHasher&) const override {}
  void description(std::string& out) const override { out += "IdentityWidget"; }
  WidgetExtent measure(const WidgetMeasureContext&) const override { return {}; }
  std::vector<std::string> display_lines() const override { return {}; }
  void paint(const WidgetPaintContext&, float, float, float, float, std::vector<PaintOp>&) const override {}
  bool clips_content() const override { return false; }
  bool focusable() const override { return false; }
  // True for every instance, whatever its id. The downcast test can therefore show that the type
  // id decides, not this answer.
  bool is_text_input() const override { return true; }
  vesk_identity::Id128 type_id() const override { return id_; }
  void describe(WidgetDescription&) const override {}
  bool accepts_pointer(vesk_math::Vec2) const override { return false; }

 private:
  vesk_identity::Id128 id_;
};

TEST(ElementBuilders, ConstructorsStartFromTheSharedEmptyStyleOrTheirPreset) {
  const Element plain = Element::new_named(ElementKind{ElementKind::Stack{}}, "stack");
  EXPECT_EQ(plain.name_text(), "stack");
  // Asks whether both styles use the same block, not whether their values are equal: two equal
  // styles built apart fail this check. Here it shows that construction wrote nothing.
  EXPECT_TRUE(plain.style.shares_list_with(Style::shared_empty()));
  EXPECT_FALSE(plain.wrapper_flag);
  EXPECT_TRUE(plain.children.empty());

  const Element text = Element::text_named("greeting", "abc");
  // std::get throws on the wrong alternative, so this line also checks the kind.
  const auto& run = std::get<ElementKind::Text>(text.kind.value);
  EXPECT_EQ(run.value, "abc");
  EXPECT_EQ(run.max_lines, 32u);
  EXPECT_EQ(text.name_text(), "greeting");
  EXPECT_EQ(text.style.font_size(), 17.0f);
  EXPECT_EQ(text.style.theme_role(), RoleId::borrowed("body"));

  const Element icon = Element::icon("search.icon", "search");
  EXPECT_EQ(std::get<ElementKind::Icon>(icon.kind.value).name, "search");
  EXPECT_TRUE(icon.style.shares_list_with(Style::icon_preset()));
  // The width comes with the preset, since the call above passes only a name and an icon.
  EXPECT_EQ(icon.style.width(), OptionalFloat(20.0f));
}

TEST(ElementBuilders, TextElementsUnderOneThemeShareOneStyleBlock) {
  const Element first = Element::text_element("abc");
  const Element second = Element::text_element("abc");
  // Equal values would not be enough here. The second element must have been given the cached
  // block itself.
  EXPECT_TRUE(first.style.shares_list_with(second.style));
  {
    auto other = std::make_shared<Theme>();
    // Any size other than the default 17 would do; 19 shows which theme a style was built from.
    // The theme is changed before the push, because the frame holds it as const.
    other->text_body.size = 19.0f;
    // The enclosing braces end this push, so the default theme is current again before the fourth
    // element is built.
    ThemePush push(other);
    const Element third = Element::text_element("abc");
    EXPECT_FALSE(third.style.shares_list_with(first.style));
    EXPECT_EQ(third.style.font_size(), 19.0f);
    // Another string under the same theme and role still gets the same block, so the text itself
    // plays no part in the lookup.
    EXPECT_TRUE(Element::text_element("def").style.shares_list_with(third.style));
  }
  // Back under the default theme the cache starts again: styles of one theme never serve another.
  const Element fourth = Element::text_element("abc");
  EXPECT_FALSE(fourth.style.shares_list_with(first.style));
  EXPECT_EQ(fourth.style.font_size(), 17.0f);
  // Roles keep their own blocks; the role of an element that already has it is left alone.
  const Element label = Element::with_theme_role(Element::new_element(ElementKind{ElementKind::Box{}}, ""),
                                                 TextRoleIndex::Label);
  EXPECT_EQ(label.style.font_size(), 13.0f);
  EXPECT_EQ(label.style.theme_role(), RoleId::borrowed("label"));
  // The clone shares its style block with the label, so a needless write by the second call would
  // show up as a separate block.
  const Element again = Element::with_theme_role(label.clone(), TextRoleIndex::Label);
  EXPECT_TRUE(again.style.shares_list_with(label.style));
}

TEST(ElementBuilders, ThemeRoleOnAnOwnStyleWritesOnlyWhatDiffers) {
  // Writing a width first gives the element a style of its own. The role can then not just swap in
  // the cached block, or the 5 would be lost.
  Element padded = Element::width(fresh_box(), 5.0f);
  padded = Element::with_theme_role(std::move(padded), TextRoleIndex::App);
  EXPECT_EQ(padded.style.font_size(), 26.0f);
  EXPECT_EQ(padded.style.theme_role(), RoleId::borrowed("app"));
  EXPECT_EQ(padded.style.width(), OptionalFloat(5.0f));
  // Applying it again changes nothing, so the block stays shared with the copy.
  const Element copy = padded.clone();
  const Element reapplied = Element::with_theme_role(copy.clone(), TextRoleIndex::App);
  // A write to a shared block must first split it off from the other holders. Blocks that are
  // still shared after the call thus prove that nothing was written. The setter tests below rely
  // on the same reasoning.
  EXPECT_TRUE(reapplied.style.shares_list_with(copy.style));
}

TEST(ElementBuilders, SizeAndRoleSettersCompareBitsAndBytes) {
  const Element ten = Element::width(fresh_box(), 10.0f);
  // The pattern for each setter: clone, set the value already there, and expect the clone to keep
  // sharing its block.
  EXPECT_TRUE(Element::width(ten.clone(), 10.0f).style.shares_list_with(ten.style));
  const Element zero = Element::width(fresh_box(), 0.0f);
  // The two zeros compare equal as floats but differ in the sign bit. A setter that used == would
  // skip this write and keep the positive zero.
  const Element negative = Element::width(zero.clone(), -0.0f);
  EXPECT_FALSE(negative.style.shares_list_with(zero.style));
  // Compared as bits because EXPECT_EQ on the floats would accept either zero.
  EXPECT_EQ(bits(*negative.style.width()), bits(-0.0f));

  const Element tall = Element::height(fresh_box(), 10.0f);
  EXPECT_TRUE(Element::height(tall.clone(), 10.0f).style.shares_list_with(tall.style));
  // The opposite case: 11 over 10 is a real change, so the clone must get its own block.
  EXPECT_FALSE(Element::height(tall.clone(), 11.0f).style.shares_list_with(tall.style));

  const Element fresh = fresh_box();
  const Element button = Element::role(fresh.clone(), 0);
  // Role 0 is a value in its own right and not the same as no role. Setting it on a fresh style is
  // a change, and only the second call with 0 leaves the block alone.
  EXPECT_FALSE(button.style.shares_list_with(fresh.style));
  EXPECT_EQ(button.style.role(), 0);
  EXPECT_TRUE(Element::role(button.clone(), 0).style.shares_list_with(button.style));

  const Element labelled = Element::label(fresh_box(), "Save");
  EXPECT_EQ(labelled.style.label(), OptionalText("Save"));
  EXPECT_TRUE(Element::label(labelled.clone(), "Save").style.shares_list_with(labelled.style));
  // Clearing a label that was never set counts as no change.
  EXPECT_TRUE(Element::label(fresh.clone(), std::nullopt).style.shares_list_with(fresh.style));

  const Element live = Element::live(fresh_box(), "polite");
  EXPECT_EQ(live.style.live(), OptionalText("polite"));
  EXPECT_TRUE(Element::live(live.clone(), "polite").style.shares_list_with(live.style));
  EXPECT_EQ(Element::live(live.clone(), "assertive").style.live(), OptionalText("assertive"));
}

TEST(ElementBuilders, ChildrenAreAdoptedOrAppendedInOrder) {
  std::vector<Element> empty;
  // The reserve gives the empty vector a buffer of its own, which can be recognised after the move
  // by its address and its capacity of 4.
  empty.reserve(4);
  const Element* buffer = empty.data();
  const Element adopted = Element::append_children(fresh_box(), std::move(empty));
  EXPECT_EQ(adopted.children.capacity(), 4u);
  // A parent without children takes over the whole vector, even one with no elements in it, so the
  // caller's reserved room is kept.
  EXPECT_EQ(adopted.children.data(), buffer);

  Element parent = Element::child(fresh_box(), Element::with_name("a"));
  // The first child makes room for exactly one element, so a parent with a single child carries no
  // spare capacity.
  EXPECT_EQ(parent.children.capacity(), 1u);
  parent = Element::child(std::move(parent), Element::with_name("b"));
  parent = Element::child(std::move(parent), Element::with_name("c"));
  std::vector<Element> more;
  more.push_back(Element::with_name("d"));
  more.push_back(Element::with_name("e"));
  // The parent already has a, b and c, so this time its own vector stays and d and e are moved in
  // behind them.
  parent = Element::append_children(std::move(parent), std::move(more));
  std::vector<std::string_view> names;
  // The views point at names owned by the children, so the parent must not change until the
  // comparison is done.
  for (const Element& child : parent.children) names.push_back(child.name_text());
  EXPECT_EQ(names, (std::vector<std::string_view>{"a", "b", "c", "d", "e"}));
}

TEST(ElementBuilders, BackgroundsHoldAlphaToTheUnitRangeAndKeepNaN) {
  struct Case {
    float alpha;
    float stored;
  };
  // One case above the range, one below and one inside: 1.5 is stored as 1, -1 as 0, and 0.25
  // stays as it is.
  for (const Case c : {Case{1.5f, 1.0f}, Case{-1.0f, 0.0f}, Case{0.25f, 0.25f}}) {
    const Element e = Element::background_rgba(fresh_box(), 0.1f, 0.2f, 0.3f, c.alpha);
    EXPECT_EQ(e.style.background(), ColorValue::fixed(Srgba{0.1f, 0.2f, 0.3f, c.stored})) << c.alpha;
  }
  const Element nan = Element::background_rgba(fresh_box(), 0, 0, 0, std::numeric_limits<float>::quiet_NaN());
  // NaN is not equal to itself, so it needs isnan. It must come through as NaN and not be turned
  // into one of the limits.
  EXPECT_TRUE(std::isnan(std::get<ColorValue::Fixed>(nan.style.background().value).value.a));
  // A token background keeps the role and not a resolved colour.
  EXPECT_EQ(Element::background_token(fresh_box(), ColorRole::Accent).style.background(),
            ColorValue::token(ColorRole::Accent));
}

TEST(ElementBuilders, OnlyATextInputPayloadDowncasts) {
  const auto input = std::make_shared<IdentityWidget>(widget_type_id<TextInput>());
  // The same class with another type's id. Theme is not a widget; it only supplies an id that
  // differs from that of TextInput.
  const auto other = std::make_shared<IdentityWidget>(widget_type_id<Theme>());
  const Element with_input(ElementKind{ElementKind::Leaf{input}});
  // Compares pointers: the caller gets the very widget held by the leaf, not a copy.
  EXPECT_EQ(Element::downcast_payload(with_input), input);
  EXPECT_EQ(Element::downcast_payload(Element(ElementKind{ElementKind::Leaf{other}})), nullptr);
  // A leaf may hold no payload at all, and the downcast has to answer null for it as it does for
  // an element that is no leaf.
  EXPECT_EQ(Element::downcast_payload(Element(ElementKind{ElementKind::Leaf{nullptr}})), nullptr);
  EXPECT_EQ(Element::downcast_payload(fresh_box()), nullptr);
}

TEST(ElementBuilders, TheSwitchTemplateIsKeptPerThemeAndHoldsItsRoles) {
  const Element on = build_switch("wifi", true);
  const Element off = build_switch("bluetooth", false);
  EXPECT_TRUE(std::get<ElementKind::Switch>(on.kind.value).on);
  EXPECT_FALSE(std::get<ElementKind::Switch>(off.kind.value).on);
  EXPECT_EQ(on.name_text(), "wifi");
  // The name and the on state live on the element and in its kind, so switches that differ in both
  // can still use one style block.
  EXPECT_TRUE(on.style.shares_list_with(off.style));
  const Style& style = on.style;
  EXPECT_EQ(style.width(), OptionalFloat(44.0f));
  EXPECT_EQ(style.height(), OptionalFloat(24.0f));
  // The template's radius 999 is written first; the switch token (drawn as a field) then writes
  // the theme's small radius over it.
  EXPECT_EQ(style.radius(), theme::current_theme()->radius_sm);
  EXPECT_EQ(style.surface(), OptionalText("switch"));
  EXPECT_EQ(style.surface_role(), RoleId::borrowed("switch"));
  // The style stores the role as a plain byte, hence the cast.
  EXPECT_EQ(style.role(), static_cast<std::uint8_t>(SemanticRole::Switch));
  EXPECT_EQ(style.background(), ColorValue::surface_fill(RoleId::borrowed("switch")));
}

TEST(ElementBuilders, SixtyFiveThemesInTurnLeaveOneSwitchTemplate) {
  std::size_t after_64 = 0;
  std::size_t after_65 = 0;
  // The registry belongs to a thread, so a new thread starts with none and templates left by other
  // tests do not count. The results are read only after the join.
  std::thread([&] {
    // Keeps every theme alive until the thread ends. Without it a freed theme's address could be
    // used again, and a later theme might pass for an earlier one.
    std::vector<std::shared_ptr<const Theme>> themes;
    for (int i = 0; i < 65; ++i) {
      themes.push_back(std::make_shared<Theme>());
      ThemePush push(themes.back());
      (void)build_switch("s", true);
      // Index 63 is the 64th build, the last one that still fits.
      if (i == 63) after_64 = switch_template_count();
    }
    after_65 = switch_template_count();
  }).join();
  EXPECT_EQ(after_64, 64u);
  // The 65th theme finds the registry full. It is emptied and then takes the new template, so the
  // count drops from 64 to 1 and does not stay at 64.
  EXPECT_EQ(after_65, 1u);
}

TEST(ElementBuilders, ABorrowedCacheIsBypassedWithoutStoring) {
  // A new thread again, so that the borrowed caches hold only what this test puts there.
  std::thread([] {
    const Element stored = Element::text_element("abc");
    {
      // Holds the cache exclusively up to the closing brace. The builder called meanwhile cannot
      // use it and has to make the style by itself, with the right values but in a block of its
      // own.
      auto held = builder_caches::text_role_cache()->borrow_mut();
      const Element bypassed = Element::text_element("abc");
      EXPECT_EQ(bypassed.style.font_size(), 17.0f);
      EXPECT_FALSE(bypassed.style.shares_list_with(stored.style));
    }
    // With the borrow released, the entry stored before it is found again, so the bypass neither
    // replaced nor dropped it.
    EXPECT_TRUE(Element::text_element("abc").style.shares_list_with(stored.style));

    const Element first = build_switch("a", true);
    {
      auto held = builder_caches::switch_registry()->borrow_mut();
      const Element bypassed = build_switch("b", true);
      EXPECT_EQ(bypassed.style.width(), OptionalFloat(44.0f));
      EXPECT_FALSE(bypassed.style.shares_list_with(first.style));
    }
    // Only the template built for the first switch is there. The one made during the borrow was
    // never stored.
    EXPECT_EQ(switch_template_count(), 1u);
  }).join();
}

// Filled by a destructor that runs while its thread is ending. The values lie outside the thread
// so that the test can read them after the join.
std::array<float, 3> late_results{};

// Built after the thread's theme context and before its builder caches, so it is torn down after
// the caches and before the context.
struct LateBuilder {
  ~LateBuilder() {
    const Element text = Element::text_element("late");
    const Element toggle = build_switch("late", true);
    // The count is taken after both builders have run, so it would show a template that the late
    // switch had stored.
    late_results = {text.style.font_size(), *toggle.style.width(), static_cast<float>(switch_template_count())};
  }
};

TEST(ElementBuilders, AfterTheCachesAreTornDownBuildersBuildWithoutStoring) {
  std::thread([] {
    (void)theme::current_theme();
    // Thread-local objects are destroyed in reverse order of construction, so the order of these
    // statements is the test. The theme read above creates the context, this line creates the late
    // object, and the two early builds below create the caches. Swapping them would change what
    // the destructor finds.
    thread_local LateBuilder late;
    (void)&late;
    (void)Element::text_element("early");
    (void)build_switch("early", false);
  }).join();
  EXPECT_EQ(late_results[0], 17.0f);
  EXPECT_EQ(late_results[1], 44.0f);
  // Zero, although a switch was built both before and during the teardown: the early template went
  // with the registry and the late one was not kept.
  EXPECT_EQ(late_results[2], 0.0f);
}

TEST(ElementBuilders, IconOpsCarryTheirOwnDrawing) {
  const Srgba blue{0.0f, 0.0f, 1.0f, 0.5f};
  // An unknown name is no failure. The op still carries the name, colour, position and size, with
  // no paths and the standard view box.
  const IconPaint missing = icon_paint_op("no-such-icon", blue, 3.0f, 4.0f, 18.0f);
  const auto& op = std::get<PaintOp::Icon>(missing.op.value);
  EXPECT_EQ(missing.size, 18.0f);
  EXPECT_EQ(op.name, "no-such-icon");
  EXPECT_EQ(op.color, blue);
  EXPECT_TRUE(op.paths.empty());
  EXPECT_EQ(op.view_box, kIconViewBox);
  EXPECT_EQ(op.x, 3.0f);
  EXPECT_EQ(op.size, 18.0f);

  const IconPaint close = icon_paint_op("close", blue, 0, 0, 24);
  // For a known name the op carries the registry's paths itself, so drawing it needs no second
  // lookup.
  EXPECT_EQ(std::get<PaintOp::Icon>(close.op.value).paths, lookup_icon("close")->paths);
}

TEST(ElementBuilders, TheTextFieldIconSlotFollowsTheInnerHeight) {
  Style padded = Style::new_style_arc({});
  padded.set_padding(Edges{2.0f, 4.0f, 2.0f, 4.0f});
  struct Case {
    float height;
    std::size_t name_length;
    float slot;
  };
  // The slot does not grow in step with the field: heights 10, 28 and 40 give 22, 26 and 30. In
  // the last case the icon name has length 0, so there is no icon and no room is set aside,
  // however tall the field is.
  for (const Case c : {Case{40.0f, 6, 30.0f}, Case{10.0f, 6, 22.0f}, Case{28.0f, 6, 26.0f}, Case{40.0f, 0, 0.0f}}) {
    EXPECT_EQ(text_field_affix_extent(c.height, padded, c.name_length), c.slot) << c.height << " " << c.name_length;
  }
}

TEST(ElementCopy, ACloneIsDeepWhereTheRecordsAllow) {
  Element parent = Element::width(Element::new_element(ElementKind{ElementKind::Box{}}, "parent"), 12.0f);
  // The integer stands in for a handler; only the identity of the pointer matters to the test.
  parent.handlers_mut().press = std::make_shared<int>(1);
  // Held by a unique pointer, so a clone cannot share it and must make its own.
  parent.class_bindings_mut() = std::make_unique<ClassBindings>(ClassBindings{{"on", Signal<bool>(true)}});
  parent.text.emplace("caption");
  parent.component_mut() = ComponentPart{"Lazy", [] { return Element::default_element(); }};
  parent = Element::child(std::move(parent), Element::text_named("label", "Hello"));
  auto instance = std::make_unique<TemplateInstance>();
  instance->slots.push_back(SlotValue{SlotValue::Text{"slot text"}});
  instance->view = std::make_shared<ViewTemplate>();
  // The instance also has a single owner, while the view inside it is shared. The copy is expected
  // to have a new instance that points at the same view.
  parent.template_instance_mut() = std::move(instance);

  const Element copy = parent.clone();
  EXPECT_EQ(copy.name_text(), "parent");
  EXPECT_TRUE(copy.style.shares_list_with(parent.style));
  EXPECT_EQ(copy.handlers().press, parent.handlers().press);
  ASSERT_TRUE(copy.class_bindings());
  // Different addresses but equal contents: the bindings were copied, not shared and not lost.
  EXPECT_NE(copy.class_bindings().get(), parent.class_bindings().get());
  EXPECT_EQ(*copy.class_bindings(), *parent.class_bindings());
  EXPECT_EQ(copy.text, parent.text);
  ASSERT_EQ(copy.children.size(), 1u);
  // Children are copied as elements of their own, yet each copy goes on sharing its style block
  // with its original.
  EXPECT_NE(&copy.children[0], &parent.children[0]);
  EXPECT_EQ(copy.children[0].kind, parent.children[0].kind);
  EXPECT_TRUE(copy.children[0].style.shares_list_with(parent.children[0].style));
  ASSERT_TRUE(copy.template_instance());
  EXPECT_EQ(copy.template_instance()->view, parent.template_instance()->view);
  EXPECT_EQ(std::get<SlotValue::Text>(copy.template_instance()->slots[0].value).text, "slot text");
  // A one-shot setup runs once, so it stays with the original.
  EXPECT_FALSE(copy.component());
  // Cloning must not take the setup away from the original either, or it would never run.
  EXPECT_TRUE(parent.component());
}

TEST(ElementCopy, WithKitRoleAppliesTheRoleToACopy) {
  const Element original = Element::child(Element::new_element(ElementKind{ElementKind::Box{}}, "card"),
                                          Element::with_name("inside"));
  // Takes the element by reference and works on a clone, unlike apply_kit_role below, which is
  // given the element by value.
  const Element card = Element::with_kit_role(original, theme::KitRole::Card);
  EXPECT_EQ(card.style.surface(), OptionalText("card"));
  EXPECT_EQ(card.style.surface_role(), RoleId::borrowed("card"));
  // The role changes more than the style: the box becomes a flex container.
  EXPECT_TRUE(std::holds_alternative<ElementKind::Flex>(card.kind.value));
  ASSERT_EQ(card.children.size(), 1u);
  EXPECT_EQ(card.children[0].name_text(), "inside");
  // The original is untouched: its kind, style and children stay as they were.
  EXPECT_TRUE(std::holds_alternative<ElementKind::Box>(original.kind.value));
  EXPECT_TRUE(original.style.shares_list_with(Style::shared_empty()));
  EXPECT_EQ(original.children.size(), 1u);
  // The same role on the same element, by copy or by value, gives the same style.
  const Element by_value = Element::apply_kit_role(original.clone(), theme::KitRole::Card);
  EXPECT_EQ(by_value.style.size(), card.style.size());
  for (std::size_t i = 0; i < card.style.size(); ++i) {
    // Compares which properties are set and in what order, not their values.
    EXPECT_EQ(card.style.entries()[i]->id(), by_value.style.entries()[i]->id());
  }
}

}  // namespace
