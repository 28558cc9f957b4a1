#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/tests/layout_probe.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;
using vesk_ui::testing::box_with;
using vesk_ui::testing::ProbeInstall;
using vesk_ui::testing::ProbePass;

const LayoutConstraint kConstraint{0.0f, 200.0f, 0.0f, 300.0f};

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Bit for bit: a measure must read exactly what a copy would, negative zeros included.
void expect_same_box(const LayoutNode& measured, const LayoutNode& copied) {
  EXPECT_EQ(bits(measured.x0), bits(copied.x0));
  EXPECT_EQ(bits(measured.y0), bits(copied.y0));
  EXPECT_EQ(bits(measured.x1), bits(copied.x1));
  EXPECT_EQ(bits(measured.y1), bits(copied.y1));
  EXPECT_EQ(measured.width(), copied.width());
  EXPECT_EQ(measured.height(), copied.height());
  EXPECT_TRUE(measured.style.shares_list_with(copied.style));
}

// A measure before, after or instead of a layout, at the place of an earlier one or elsewhere,
// reads the box `layout_dispatch` returns for the same call, and never runs the pass for a hit.
TEST(StoredMeasure, ReadsTheBoxALayoutOfTheSameCallReturns) {
  struct Case {
    const char* name;
    bool laid_first;  // the same call laid out once before the measure
    float first_x, first_y;
    float x, y;
  };
  const Case cases[] = {
      {"a miss", false, 0.0f, 0.0f, 0.0f, 0.0f},
      {"a hit at the same place", true, 0.0f, 0.0f, 0.0f, 0.0f},
      {"a hit laid out elsewhere", true, 7.25f, 3.1f, 0.0f, 0.0f},
      {"a hit at a fractional place", true, 0.1f, 0.2f, 13.7f, 9.3f},
      {"a hit at a negative zero", true, -0.0f, -0.0f, -0.0f, -0.0f},
      {"a hit moved to a negative zero", true, 4.0f, 2.0f, -0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The node's box starts exactly at its position, so a negative zero reaches the corners.
    const ScopedLayoutPassOverride exact(LayoutPass::Flex, [](const PassRequest& request) {
      LayoutNode node;
      node.kind = request.element.kind;
      node.key = request.element.name;
      node.style = request.element.style;
      node.constraint = request.received;
      node.origin_x = request.x;
      node.origin_y = request.y;
      node.x0 = request.x;
      node.y0 = request.y;
      node.x1 = request.x + 10.1f;
      node.y1 = request.y + 4.3f;
      return node;
    });
    Element element = box_with({});
    const ThemeHandle theme = std::make_shared<const theme::Theme>();
    LayoutCache cache;
    if (c.laid_first) layout_dispatch(element, element.style, theme, cache, kConstraint, c.first_x, c.first_y);
    const std::size_t entries = cache.nodes.size();
    const StoredMeasure measured = measure_dispatch(element, element.style, theme, cache, kConstraint, c.x, c.y);
    EXPECT_EQ(cache.nodes.size(), c.laid_first ? entries : entries + 1);
    LayoutCache reference_cache;
    if (c.laid_first) {
      layout_dispatch(element, element.style, theme, reference_cache, kConstraint, c.first_x, c.first_y);
    }
    const LayoutNode copied = layout_dispatch(element, element.style, theme, reference_cache, kConstraint, c.x, c.y);
    expect_same_box(measured.node(), copied);
  }
}

// A measure served by the cache reads the entry in place; a layout after it copies the same node.
TEST(StoredMeasure, AHitAtItsOwnPlaceReadsTheEntryAndALaterLayoutRunsNoPass) {
  ProbePass probe;
  const ProbeInstall install(probe);
  std::vector<Element> children;
  children.push_back(box_with({}));
  const Element root = box_with(std::move(children));
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  LayoutCache cache;
  const StoredMeasure first = measure_dispatch(root, root.style, theme, cache, kConstraint, 0.0f, 0.0f);
  ASSERT_EQ(probe.calls, 2);
  EXPECT_NE(first.stored, nullptr);
  const StoredMeasure again = measure_dispatch(root, root.style, theme, cache, kConstraint, 0.0f, 0.0f);
  EXPECT_EQ(again.stored, first.stored);
  const LayoutNode laid = layout_dispatch(root, root.style, theme, cache, kConstraint, 0.0f, 0.0f);
  EXPECT_EQ(probe.calls, 2);
  ASSERT_EQ(laid.children.size(), first.node().children.size());
  expect_same_box(first.node(), laid);
}

// The unstored entry point returns the node `layout_dispatch` does and keeps only what is below it.
TEST(StoredMeasure, AnUnstoredRootLeavesOnlyItsChildrenInTheCache) {
  ProbePass probe;
  const ProbeInstall install(probe);
  std::vector<Element> children;
  children.push_back(box_with({}));
  children.push_back(box_with({}));
  const Element root = box_with(std::move(children));
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  LayoutCache unstored;
  const LayoutNode own = layout_dispatch_unstored(root, root.style, theme, unstored, kConstraint, 5.0f, 6.0f);
  EXPECT_EQ(unstored.nodes.size(), 2u);
  LayoutCache stored;
  const LayoutNode copied = layout_dispatch(root, root.style, theme, stored, kConstraint, 5.0f, 6.0f);
  EXPECT_EQ(stored.nodes.size(), 3u);
  expect_same_box(own, copied);
  ASSERT_EQ(own.children.size(), copied.children.size());
  for (std::size_t i = 0; i < own.children.size(); ++i) expect_same_box(own.children[i], copied.children[i]);
}

}  // namespace
