// The driver: the per-pass node cache (hits moved, misses laid out, the counted references its keys
// hold), the hidden and structural prologue cases, the direction byte, the constraint the passes
// receive and the styles the nodes carry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "framework/text/font_family.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_direction.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/tests/layout_probe.h"
#include "framework/ui/tests/special_floats.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;
using vesk_ui::testing::box_with;
using vesk_ui::testing::ProbeInstall;
using vesk_ui::testing::ProbePass;

using vesk_ui_test_floats::kInf;
// Both minimums are 0, so nothing here forces a size on a box. The cache test below varies just
// the sign of the minimum width, and the hidden element's node must carry these four values bit
// for bit.
const LayoutConstraint kConstraint{0.0f, 200.0f, 0.0f, 300.0f};

// Each call makes a theme of its own, and cache keys tell themes apart by identity. A test that
// expects a hit, or counts references, must therefore keep one handle and pass it to every layout;
// a fresh one per call would always miss.
ThemeHandle default_theme() { return std::make_shared<const theme::Theme>(); }

// Every rectangle and origin of `moved` is `source`'s shifted by (dx, dy).
void expect_shifted(const LayoutNode& source, const LayoutNode& moved, float dx, float dy) {
  // The sums are compared exactly, so callers need positions and shifts that floats add without
  // rounding, such as 10 + 5 and 20 - 2.
  EXPECT_EQ(moved.x0, source.x0 + dx);
  EXPECT_EQ(moved.x1, source.x1 + dx);
  EXPECT_EQ(moved.y0, source.y0 + dy);
  EXPECT_EQ(moved.y1, source.y1 + dy);
  EXPECT_EQ(moved.origin_x, source.origin_x + dx);
  EXPECT_EQ(moved.origin_y, source.origin_y + dy);
  // The loop indexes both lists by the source's count, so a difference in size has to end this
  // call first. ASSERT_EQ leaves only this call of the helper; the caller and the outer levels of
  // the recursion go on.
  ASSERT_EQ(moved.children.size(), source.children.size());
  for (std::size_t i = 0; i < source.children.size(); ++i) expect_shifted(source.children[i], moved.children[i], dx, dy);
}

TEST(LayoutDriverCache, SecondLayoutAtAnotherPositionIsTheFirstMovedWithoutRunningThePass) {
  ProbePass probe;
  const ProbeInstall install(probe);
  std::vector<Element> children;
  children.push_back(box_with({}));
  children.push_back(box_with({}));
  const Element root = box_with(std::move(children));
  const ThemeHandle theme = default_theme();
  LayoutCache cache;

  // This call misses and fills the cache. It uses the same element, style, theme and constraint as
  // the second call, so that only the position differs.
  const LayoutNode first = layout_dispatch(root, root.style, theme, cache, kConstraint, 10.0f, 20.0f);
  ASSERT_EQ(probe.calls, 3);  // the root and its two children
  const LayoutNode second = layout_dispatch(root, root.style, theme, cache, kConstraint, 15.0f, 18.0f);
  // The count stays at 3 rather than rising to 4 or 6: neither the root nor a child ran its pass
  // again. The position is not part of the key, so the stored node is moved by 15 - 10 = 5 across
  // and 18 - 20 = -2 down.
  EXPECT_EQ(probe.calls, 3);
  EXPECT_EQ(second.origin_x, 15.0f);
  EXPECT_EQ(second.origin_y, 18.0f);
  expect_shifted(first, second, 5.0f, -2.0f);
}

TEST(LayoutDriverCache, ADifferentInheritedDirectionOrConstraintIsLaidOutAgain) {
  ProbePass probe;
  const ProbeInstall install(probe);
  // The box has no children, so each miss adds exactly one to the probe's count and one entry to
  // the cache.
  const Element root = box_with({});
  const ThemeHandle theme = default_theme();
  LayoutCache cache;

  layout_dispatch(root, root.style, theme, cache, kConstraint, 0.0f, 0.0f);
  {
    // The direction is not an argument of the dispatch; it is read from the state this scope sets.
    // The block ends the scope, so the layouts below run left to right again and may meet the
    // first entry.
    const ScopedLayoutDirection rtl(kDirectionRtl);
    layout_dispatch(root, root.style, theme, cache, kConstraint, 0.0f, 0.0f);
  }
  EXPECT_EQ(probe.calls, 2);
  // -0.0 and 0.0 are different keys: the constraint is compared bit for bit.
  layout_dispatch(root, root.style, theme, cache, LayoutConstraint{-0.0f, 200.0f, 0.0f, 300.0f}, 0.0f, 0.0f);
  EXPECT_EQ(probe.calls, 3);
  // The first call is repeated last to show that the entries made in between did not replace its
  // own: no pass runs, and the cache still has one entry for each of the three different calls.
  layout_dispatch(root, root.style, theme, cache, kConstraint, 0.0f, 0.0f);
  EXPECT_EQ(probe.calls, 3);
  EXPECT_EQ(cache.nodes.size(), 3u);
}

TEST(LayoutDriverCache, AnEntryHoldsItsStyleAndThemeUntilTheCacheIsDropped) {
  ProbePass probe;
  const ProbeInstall install(probe);
  Element root = box_with({});
  root.style.set_width(40.0f);  // a list of the element's own
  const ThemeHandle theme = default_theme();
  // The counts are taken after the width is set, since that write may give the element another
  // list, and before the cache exists, so they are the base for both comparisons below.
  const std::uint32_t style_count = root.style.use_count();
  const long theme_count = theme.use_count();
  {
    // The cache lives in a block of its own so that it is destroyed before the last two checks.
    // Those ask for equality with the base, so a single reference left behind would fail them.
    LayoutCache cache;
    layout_dispatch(root, root.style, theme, cache, kConstraint, 0.0f, 0.0f);
    // The returned node is gone; the key and the cached node keep their references.
    EXPECT_GT(root.style.use_count(), style_count);
    EXPECT_GT(theme.use_count(), theme_count);
  }
  EXPECT_EQ(root.style.use_count(), style_count);
  EXPECT_EQ(theme.use_count(), theme_count);
}

TEST(LayoutDriverCacheDeathTest, AConflictingBorrowStops) {
  LayoutCache cache;
  // The borrow has to stay in a named variable: a temporary would end with this statement, and the
  // insert below would then find the cell free and not stop.
  const auto reading = cache.nodes.cell_for_testing().borrow();
  EXPECT_DEATH(cache.nodes.insert(LayoutCacheKey{}, LayoutNode{}), "borrowed for writing while another borrow");
}

TEST(LayoutDriverPrologue, AHiddenElementIsAnEmptyNodeAtItsPosition) {
  ProbePass probe;
  const ProbeInstall install(probe);
  Element root = box_with({});
  // The child is there to show that hiding an element skips its subtree too. Without it, the empty
  // child list and the probe count of 0 would prove less.
  root = Element::child(std::move(root), box_with({}));
  BoxStyle hidden;
  hidden.hidden = true;
  root.style.put<61>(hidden);
  // The margin must leave no trace. The node stays at 7, 9 with no extent, and it keeps the
  // constraint as given, not one narrowed to maximums of 197 and 296.
  root.style.set_margin({3.0f, 4.0f, 0.0f, 0.0f});
  LayoutCache cache;

  const LayoutNode node = layout_dispatch(root, root.style, default_theme(), cache, kConstraint, 7.0f, 9.0f);
  EXPECT_EQ(probe.calls, 0);
  EXPECT_TRUE(node.children.empty());
  EXPECT_EQ(node.x0, 7.0f);
  EXPECT_EQ(node.x1, 7.0f);
  EXPECT_EQ(node.y0, 9.0f);
  EXPECT_EQ(node.y1, 9.0f);
  EXPECT_EQ(node.origin_x, 7.0f);
  EXPECT_TRUE(node.constraint.same_bits(kConstraint));
  EXPECT_EQ(node.surface_state, NodeSurfaceState::neutral());
  EXPECT_EQ(node.key, root.name);
}

TEST(LayoutDriverPrologueDeathTest, AStructuralElementStops) {
  Element root = box_with({});
  root.layout_role = LayoutRole::Structural;
  LayoutCache cache;
  EXPECT_DEATH(layout_dispatch(root, root.style, default_theme(), cache, kConstraint, 0.0f, 0.0f),
               "layout_node refused a structural Component; lower the product tree through "
               "present/geometry_projection so structural owners allocate zero LayoutNodes");
}

TEST(LayoutDriverPrologue, MarginsAndTheStyleNarrowTheConstraintTheUnorderedOnesAreOrderedFirst) {
  struct Case {
    LayoutConstraint given;
    LayoutConstraint received;  // by the pass
  };
  // In the first case 200 - 30 = 170 and 300 - 10 = 290. The minimum of 190 is not reduced by the
  // margins to 160; it is lowered to the new maximum of 170. In the last case 500 first falls to
  // 200, then to 170 with its maximum.
  const Case cases[] = {
      // Margins 10 + 20 across and 5 + 5 down come off the maximums; the minimums follow them.
      {{190.0f, 200.0f, 0.0f, 300.0f}, {170.0f, 170.0f, 0.0f, 290.0f}},
      // A NaN minimum reads as 0, a NaN maximum as unbounded.
      {{NAN, 200.0f, 0.0f, NAN}, {0.0f, 170.0f, 0.0f, kInf}},
      // A minimum above its maximum is lowered to it.
      {{500.0f, 200.0f, 400.0f, 300.0f}, {170.0f, 170.0f, 290.0f, 290.0f}},
  };
  for (const Case& c : cases) {
    // A new probe and a new cache for each case keep the recorded constraints to one entry, so
    // index 0 below belongs to this case.
    ProbePass probe;
    const ProbeInstall install(probe);
    Element root = box_with({});
    root.style.set_margin({10.0f, 5.0f, 20.0f, 5.0f});
    LayoutCache cache;
    layout_dispatch(root, root.style, default_theme(), cache, c.given, 0.0f, 0.0f);
    ASSERT_EQ(probe.constraints.size(), 1u);
    const LayoutConstraint& got = probe.constraints[0];
    // Plain equality also catches a NaN that got through, because NaN equals nothing, while
    // infinity equals itself.
    EXPECT_EQ(got.min_width, c.received.min_width);
    EXPECT_EQ(got.max_width, c.received.max_width);
    EXPECT_EQ(got.min_height, c.received.min_height);
    EXPECT_EQ(got.max_height, c.received.max_height);
  }
}

TEST(LayoutDriverPrologue, SemanticContainersGoThroughTheFlexPassWithTheirOwnKind) {
  ProbePass probe;
  const ProbeInstall install(probe);
  Element section = Element::new_element(ElementKind{ElementKind::Section{}}, "section");
  section.style.set_wrap(true);
  std::optional<ContainerParams> seen;
  // The spy is declared after the probe's install, so it is destroyed first and the overrides are
  // undone in reverse order. It hands the request on to the probe, which still makes the node; the
  // captured variables are declared earlier and so outlive it.
  const ScopedLayoutPassOverride spy(LayoutPass::Flex, [&](const PassRequest& request) {
    seen = request.params;
    return probe(request);
  });
  LayoutCache cache;
  const LayoutNode node = layout_dispatch(section, section.style, default_theme(), cache, kConstraint, 0.0f, 0.0f);
  ASSERT_TRUE(seen.has_value());
  // The test sets only the wrap flag; start, stretch and vertical come from the section without
  // any style asking for them.
  EXPECT_EQ(*seen, (ContainerParams{ContainerParams::Flex{Justify::Start, AlignItems::Stretch, Axis::Vertical, true}}));
  EXPECT_EQ(node.kind.code(), section.kind.code());
  // A text goes to the text pass, which gives it its line.
  const Element text = Element::text_element("hello");
  EXPECT_EQ(layout_pass_of(text.kind), LayoutPass::Text);
  const LayoutNode laid = layout_dispatch(text, text.style, default_theme(), cache, kConstraint, 2.0f, 3.0f);
  EXPECT_EQ(laid.x0, 2.0f);
  EXPECT_GT(laid.x1, 2.0f);
  EXPECT_EQ(laid.lines, std::vector<std::string>{"hello"});
}

TEST(LayoutDriverDirection, TheByteIsInheritedDuringTheLayoutAndRestoredAfter) {
  ProbePass probe;
  const ProbeInstall install(probe);
  Element inner = box_with({});
  Element outer = box_with({});
  outer.style.update_direction(kDirectionRtl);
  outer = Element::child(std::move(outer), std::move(inner));
  LayoutCache cache;
  const LayoutNode node = layout_dispatch(outer, outer.style, default_theme(), cache, kConstraint, 0.0f, 0.0f);
  // The probe records one direction per pass run. The inner box sets none, so the second entry
  // shows that it ran under its parent's direction.
  EXPECT_EQ(probe.directions, (std::vector<std::uint8_t>{kDirectionRtl, kDirectionRtl}));
  EXPECT_EQ(current_layout_direction(), kDirectionLtr);
  // The inheriting child's node says where it was laid out; the element's own list is untouched.
  ASSERT_EQ(node.children.size(), 1u);
  EXPECT_EQ(node.children[0].style.direction(), kDirectionRtl);
  EXPECT_EQ(outer.children[0].style.direction(), kDirectionInherit);
  // The child's direction was written to a list of the node's own. Had the two still shared one,
  // the write would have changed the element, and a later layout under another parent would find a
  // fixed direction there.
  EXPECT_FALSE(node.children[0].style.shares_list_with(outer.children[0].style));
}

TEST(LayoutDriverStyles, ANodeOnTheElementsListCarriesTheResolvedStyle) {
  ProbePass probe;
  const ProbeInstall install(probe);
  Element root = box_with({});
  root.style.put<24>(vesk_text::FontFamilyList{{vesk_text::FontFamily{vesk_text::FontFamily::Alias{"Body"}}}});
  LayoutCache cache;
  const LayoutNode node = layout_dispatch(root, root.style, default_theme(), cache, kConstraint, 0.0f, 0.0f);
  EXPECT_TRUE(node.style.family().starts_with("vesk-stack-"));
  // The resolved family goes to the node's style alone; the element keeps its unresolved list of
  // families.
  EXPECT_TRUE(root.style.family().empty());
}

TEST(LayoutDriverStyles, AStyleThePassBuiltTakesTheResolvedWidthAndPlacement) {
  struct Case {
    std::optional<GridPlacement> element_placement;
    std::optional<GridPlacement> pass_placement;
    std::optional<GridPlacement> expected;
  };
  const GridPlacement placement{std::nullopt, 2, 1, 3, 1};
  // The element's value wins even when it is empty: in the second case the pass set a placement
  // and the element has none, so the node must end with none.
  const Case cases[] = {
      {placement, std::nullopt, placement},
      {std::nullopt, placement, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    ProbePass probe;
    // This makes the pass return a node on a new style instead of the element's list. Its width of
    // 7 differs from the element's 50, so the check below can tell which one the node ended with.
    probe.own_style = [&] {
      Style own;
      own.set_width(7.0f);
      own.set_grid_placement(c.pass_placement);
      return own;
    };
    const ProbeInstall install(probe);
    Element root = box_with({});
    // The family is set on the element alone, so that a driver copying the whole resolved style,
    // and not just width and placement, would show up as a family on the node.
    root.style.put<24>(vesk_text::FontFamilyList{{vesk_text::FontFamily{vesk_text::FontFamily::Alias{"Body"}}}});
    root.style.set_width(50.0f);
    root.style.set_grid_placement(c.element_placement);
    LayoutCache cache;
    const LayoutNode node = layout_dispatch(root, root.style, default_theme(), cache, kConstraint, 0.0f, 0.0f);
    EXPECT_EQ(node.style.width(), std::optional<float>(50.0f));
    const auto& got = node.style.grid_placement();
    EXPECT_EQ(got.has_value(), c.expected.has_value());
    // Both are tested before being read, since a mismatch reported above does not end the test and
    // reading an empty optional is undefined.
    if (got.has_value() && c.expected.has_value()) {
      EXPECT_EQ(*got, *c.expected);
    }
    // Only the two values are copied: the family stays the pass's.
    EXPECT_TRUE(node.style.family().empty());
  }
}

}  // namespace
