/*
 * Resolves an element's style onto a node that already has a box, and checks what changes on the
 * node and what must not. Each resolve case starts from a node whose style came from one element,
 * passes another element's style to resolve_style, then reads the node's style entries or its
 * surface state. Properties are addressed by number, so a missing entry and a default value can be
 * told apart. The last test is separate: it feeds plain numbers to scroll_range_progress.
 */
#include "framework/ui/layout/restyle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/ui/layout/scroll_progress.h"
#include "framework/ui/layout/tests/descriptor_fixtures.h"
#include "framework/ui/setup_context.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

// The four corners are distinct and nonzero, so a resolve that reset or recomputed the box would
// show up in x0 or y1.
LayoutNode node_with(const Style& style) {
  LayoutNode node;
  node.style = style;
  node.x0 = 1.0f;
  node.y0 = 2.0f;
  node.x1 = 30.0f;
  node.y1 = 40.0f;
  return node;
}

const StyleProperty* property_of(const Style& style, PropertyId id) { return Style::get(style.entries(), id); }

// Compares entries by pointer rather than by value, so an entry swapped for an equal one still
// counts as a change.
std::vector<const void*> identities(const Style& style) {
  std::vector<const void*> out;
  for (const EntryRef& e : style.entries()) out.push_back(e.identity());
  return out;
}

Effect blur_effect() {
  Effect effect;
  effect.value = Effect::Blur{};
  return effect;
}

TEST(ResolveStyle, LooksFollowTheElementAndGeometryStays) {
  const Element before = with<0>(with<11>(box("n"), ColorValue::fixed({1, 0, 0, 1})), Edges{4, 4, 4, 4});
  // Cloned from before, so the padding entry comes along and only property 11 differs between the
  // two styles.
  const Element after = with<11>(before.clone(), ColorValue::fixed({0, 0, 1, 1}));
  LayoutNode node = node_with(before.style);
  // Taken before the resolve, so the later comparison catches any write to the element's own list.
  const std::vector<const void*> element_entries = identities(after.style);
  resolve_style(node, after.style);
  EXPECT_EQ(node.style.background(), ColorValue::fixed({0, 0, 1, 1}));
  EXPECT_EQ(node.style.padding(), (Edges{4, 4, 4, 4}));
  EXPECT_EQ(node.x0, 1.0f);
  EXPECT_EQ(node.y1, 40.0f);
  EXPECT_EQ(identities(after.style), element_entries) << "the element's list is only read";
  // The node was given the style of before, so the resolve has to leave it with a list of its own;
  // writing through a shared one would turn before blue as well.
  EXPECT_FALSE(before.style.shares_list_with(node.style));
  EXPECT_EQ(before.style.background(), ColorValue::fixed({1, 0, 0, 1}));
}

// Properties 41, 42 and 85 have an entry on the node only while they differ from their default, so
// absence is checked with a null lookup instead of reading a value.
TEST(ResolveStyle, WhenChangedRowsRemoveDefaults) {
  LayoutNode with_effects = node_with(with<41>(box("n"), EffectList{blur_effect()}).style);
  resolve_style(with_effects, box("n").style);
  EXPECT_EQ(property_of(with_effects.style, 41), nullptr);

  LayoutNode without = node_with(box("n").style);
  resolve_style(without, box("n").style);
  EXPECT_EQ(property_of(without.style, 41), nullptr);
  EXPECT_EQ(property_of(without.style, 42), nullptr);
  EXPECT_EQ(property_of(without.style, 85), nullptr);
  EXPECT_NE(property_of(without.style, 11), nullptr) << "entry rows always leave an entry";

  // The element does carry an entry for 42 here, but its value is plain white, so the node's grey
  // tint is removed rather than overwritten with white.
  LayoutNode tinted = node_with(with<42>(box("n"), ImageTint{{0.5f, 0.5f, 0.5f, 1}}).style);
  resolve_style(tinted, with<42>(box("n"), ImageTint{{1, 1, 1, 1}}).style);
  EXPECT_EQ(property_of(tinted.style, 42), nullptr);

  LayoutNode gains = node_with(box("n").style);
  resolve_style(gains, with<41>(with<39>(box("n"), BlendMode::Add), EffectList{blur_effect()}).style);
  EXPECT_EQ(gains.style.blend(), BlendMode::Add);
  EXPECT_EQ(gains.style.effects().size(), 1u);
}

TEST(ResolveStyle, SemanticsFocusAndThemeFollowTheElement) {
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  A11yState state;
  state.required = true;
  FocusSpec focus;
  focus.tab_index = 3;
  focus.autofocus = true;
  const Element element =
      with<95>(with<87>(with<88>(with<65>(box("n"), OptionalText("Name")), state), focus), theme);
  LayoutNode node = node_with(box("n").style);
  resolve_style(node, element.style);
  EXPECT_EQ(node.style.label(), OptionalText("Name"));
  EXPECT_TRUE(node.style.semantics().required);
  EXPECT_EQ(node.style.focus(), focus);
  EXPECT_EQ(node.style.theme(), theme);
  // Resolving the same node again from a bare box must clear the theme left by the first resolve,
  // entry included.
  resolve_style(node, box("n").style);
  EXPECT_EQ(node.style.theme(), nullptr);
  EXPECT_EQ(property_of(node.style, 95), nullptr);
}

// Ties the pop to the end of the scope, so the frame does not leak into later tests when one
// returns early.
struct ContextFramePush {
  explicit ContextFramePush(ContextFrame frame) { push_context_frame(std::move(frame)); }
  ~ContextFramePush() { pop_context_frame(); }
};

TEST(ResolveStyle, TheSnapshotUsesTheOverrideElseAFreshDefaultTheme) {
  UiInteractionStyle interaction;
  interaction.focusable = true;
  const Element focusable = with<85>(box("n"), Boxed<UiInteractionStyle>(interaction));
  auto other = std::make_shared<theme::Theme>();
  other->palette[static_cast<std::size_t>(ColorRole::Ring)] = {0.25f, 0.5f, 0.75f, 1.0f};
  const theme::Theme builtin;
  const theme::Rgba builtin_ring = builtin.color(ColorRole::Ring);

  // The surface's current theme is not consulted: without property 95 the built-in one applies.
  ContextFrame frame;
  // Puts the altered theme in the context as well, so a resolve that looked there would give the
  // ring 0.25, 0.5, 0.75 instead of the built-in colour.
  frame.emplace(vesk::type_identity<theme::Theme>(), other);
  ContextFramePush push(std::move(frame));
  LayoutNode node = node_with(box("n").style);
  resolve_style(node, focusable.style);
  EXPECT_EQ(node.surface_state.ring_rgb, (std::array<float, 3>{builtin_ring[0], builtin_ring[1], builtin_ring[2]}));

  resolve_style(node, with<95>(focusable.clone(), ThemeHandle(other)).style);
  EXPECT_EQ(node.surface_state.ring_rgb, (std::array<float, 3>{0.25f, 0.5f, 0.75f}));
}

TEST(ScrollRangeProgress, OffsetsByModeAndTheEqualOffsetsCase) {
  // With an element at 0 to 100 and a view at 0 to 50, progress is measured at 50 - 0 = 50. Mode 0
  // runs over both extents, 100 + 50 = 150, which gives 50 / 150.
  EXPECT_FLOAT_EQ(scroll_range_progress(ViewRange{0.0f, 0, 100.0f, 0}, 0, 100, 0, 50), 1.0f / 3.0f);
  // Entry mode at both ends: 0 .. span.
  EXPECT_FLOAT_EQ(scroll_range_progress(ViewRange{0.0f, 1, 100.0f, 1}, 0, 100, 0, 50), 0.5f);
  // Exit end: span + extra; start past the element's start clamps to 0.
  EXPECT_EQ(scroll_range_progress(ViewRange{50.0f, 2, 100.0f, 2}, 0, 100, 0, 50), 0.0f);
  // The element has gone past the view: 50 + 200 = 250 lies beyond the 150 end, so the result
  // clamps to 1.
  EXPECT_EQ(scroll_range_progress(ViewRange{0.0f, 0, 100.0f, 0}, -200, -100, 0, 50), 1.0f);
  // Equal offsets give exactly 0 or 1.
  EXPECT_EQ(scroll_range_progress(ViewRange{50.0f, 1, 50.0f, 1}, 0, 100, 0, 50), 1.0f);
  // Both offsets sit at 50. A view ending at 40 has not reached them, while the one ending at 50
  // above counts as having arrived.
  EXPECT_EQ(scroll_range_progress(ViewRange{50.0f, 1, 50.0f, 1}, 0, 100, 0, 40), 0.0f);
}

}  // namespace
