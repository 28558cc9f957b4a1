// A build of a tree that changed in one place takes the last build's descriptors of every subtree
// that did not change whole, without projecting or matching it: the layout and stats are those of
// the build that projects and matches everything, and the laid nodes those of a fresh build.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/testing/alloc/count_allocations.h"
#include "framework/ui/layout/incremental_build.h"
#include "framework/ui/layout/tests/descriptor_fixtures.h"

namespace kept_subtree_test {
namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

constexpr LayoutConstraint kWindow{600, 600, 0, 100000};
constexpr int kFanOut = 4;

// root [ section × 4 [ row × 4 [ cell × 4 ] ] ]: 85 elements, each name given once.
Element deep_tree() {
  std::vector<Element> sections;
  for (int s = 0; s < kFanOut; ++s) {
    std::vector<Element> rows;
    for (int r = 0; r < kFanOut; ++r) {
      std::vector<Element> cells;
      for (int c = 0; c < kFanOut; ++c) {
        Element cell = Element::with_name("cell-" + std::to_string(s) + std::to_string(r) + std::to_string(c));
        cell.style.set_width(20.0F + static_cast<float>(c));
        cell.style.set_min_height(10.0F);
        cells.push_back(std::move(cell));
      }
      rows.push_back(Element::set_name(row_with_children(std::move(cells)), "@key:row-" + std::to_string(s) +
                                                                                  std::to_string(r)));
    }
    sections.push_back(Element::set_name(element_with_children(std::move(rows)), "section-" + std::to_string(s)));
  }
  return Element::set_name(element_with_children(std::move(sections)), "root");
}

Element& deep_cell(Element& root) { return root.children[2].children[1].children[3]; }

struct Case {
  const char* what;
  std::function<void(Element&)> apply;
  // Descriptors built from a projected node, and subtrees taken whole, in the build of the
  // change. An unchanged tree is kept whole before any of them.
  std::uint64_t built;
  std::uint64_t taken_whole;
};

// Along the path root, section, row, cell: 4 descriptors built, the 3 siblings at each level below
// the root taken whole.
const std::vector<Case>& cases() {
  static const std::vector<Case> rows = {
      {"nothing", [](Element&) {}, 0, 0},
      {"a deep leaf's width", [](Element& r) { deep_cell(r).style.set_width(44.0F); }, 4, 9},
      {"a deep leaf's background",
       [](Element& r) { deep_cell(r).style.set_background(ColorValue::token(ColorRole::Primary)); }, 4, 9},
      {"a deep leaf's z order", [](Element& r) { deep_cell(r).style.set_z_index(2); }, 4, 9},
      {"a deep leaf appended",
       [](Element& r) {
         Element cell = Element::with_name("extra");
         cell.style.set_width(5.0F);
         r.children[2].children[1].children.push_back(std::move(cell));
       },
       // The row, its four kept cells and the new one.
       4, 10},
      {"two keyed rows swapped",
       [](Element& r) { std::swap(r.children[2].children[0], r.children[2].children[3]); }, 2, 7},
      {"the root's direction, inherited by all", [](Element& r) { r.style.update_direction(1); }, 85, 0},
      {"the root's theme, inherited by all",
       [](Element& r) { r.style.set_theme(std::make_shared<const theme::Theme>()); }, 85, 0},
  };
  return rows;
}

struct Seen {
  std::vector<std::string> nodes;
  bool operator==(const Seen&) const = default;
};

void collect(const LayoutNode& node, std::vector<std::string>& out) {
  out.push_back(std::string(text_of(node.key)) + " " + std::to_string(node.x0) + "," + std::to_string(node.y0) + "," +
                std::to_string(node.x1) + "," + std::to_string(node.y1) + " children " +
                std::to_string(node.children.size()));
  for (const LayoutNode& child : node.children) collect(child, out);
}

Seen seen(const SurfaceLayout& layout) {
  Seen out;
  for (const LayoutNode& root : layout.roots) collect(root, out.nodes);
  return out;
}

TEST(KeptSubtrees, AChangeDeepInTheTreeVisitsOnlyItsPathAndLaysOutAsTheFullBuild) {
  for (const Case& row : cases()) {
    SurfaceLayoutState kept;
    SurfaceLayoutState full;
    build_surface_layout(kept, deep_tree(), kWindow, 1);
    build_surface_layout(full, deep_tree(), kWindow, 1);
    // A second build of the same tree, so that each change meets a settled state; then the change,
    // and the change undone.
    for (std::uint64_t generation = 2; generation <= 4; ++generation) {
      Element next = deep_tree();
      if (generation == 3) row.apply(next);
      Element same = next.clone();
      Element alone = next.clone();
      for (NodeDescriptor& descriptor : full.descriptors) forget_sources(descriptor);
      full.kept_root.reset();
      const SurfaceLayout by_full = build_surface_layout(full, std::move(same), kWindow, generation);
      const DescriptorBuildCounts before = descriptor_build_counts();
      const SurfaceLayout by_kept = build_surface_layout(kept, std::move(next), kWindow, generation);
      const DescriptorBuildCounts after = descriptor_build_counts();
      SurfaceLayoutState fresh;
      const SurfaceLayout by_fresh = build_surface_layout(fresh, std::move(alone), kWindow, 1);

      EXPECT_EQ(seen(by_kept), seen(by_full)) << row.what << " generation " << generation;
      EXPECT_EQ(seen(by_kept), seen(by_fresh)) << row.what << " generation " << generation;
      EXPECT_EQ(*by_kept.stats, *by_full.stats) << row.what << " generation " << generation;
      EXPECT_EQ(kept.graph_shape, full.graph_shape) << row.what;
      if (generation == 3) {
        EXPECT_EQ(after.built - before.built, row.built) << row.what;
        EXPECT_EQ(after.taken_whole - before.taken_whole, row.taken_whole) << row.what;
      }
    }
  }
}

// A view rebuilt every frame in which one leaf changed: the lists a build of the whole tree fills
// (the tree's entries, the projection of the body's many rows, below a root of two) keep their room
// from the frame before, so the frame asks for nothing near the tree's size, and lays out as a
// fresh build.
TEST(KeptSubtrees, AFrameThatChangesOneLeafOfAWideTreeRequestsNothingTheSizeOfTheTree) {
  constexpr int kRows = 256;
  const auto wide_tree = [](float leaf_width) {
    std::vector<Element> rows;
    for (int r = 0; r < kRows; ++r) {
      std::vector<Element> cells;
      for (int c = 0; c < 2; ++c) {
        Element cell = Element::with_name("cell-" + std::to_string(r) + "-" + std::to_string(c));
        cell.style.set_width(r == kRows / 2 && c == 1 ? leaf_width : 20.0F);
        cell.style.set_min_height(10.0F);
        cells.push_back(std::move(cell));
      }
      rows.push_back(Element::set_name(row_with_children(std::move(cells)), "row-" + std::to_string(r)));
    }
    std::vector<Element> parts;
    parts.push_back(Element::with_name("header"));
    parts.push_back(Element::set_name(element_with_children(std::move(rows)), "body"));
    return Element::set_name(element_with_children(std::move(parts)), "root");
  };
  SurfaceLayoutState state;
  std::uint64_t generation = 1;
  for (; generation <= 3; ++generation) {
    build_surface_layout(state, wide_tree(generation % 2 == 0 ? 30.0F : 20.0F), kWindow, generation);
  }
  std::size_t largest = 0;
  std::optional<SurfaceLayout> layout;
  {
    Element next = wide_tree(30.0F);
    vesk_testing::CountAllocations counting;
    layout = build_surface_layout(state, std::move(next), kWindow, generation);
    largest = counting.largest_request();
  }
  EXPECT_LT(largest, kRows * sizeof(SubtreeEntry));
  EXPECT_EQ(layout->stats->relaid, 3u);
  SurfaceLayoutState fresh;
  EXPECT_EQ(seen(*layout), seen(build_surface_layout(fresh, wide_tree(30.0F), kWindow, 1)));
}

// A caller that keeps its tree changes the root the surface lends it and gives it back, as a
// retained tree is edited in place: the build lays it out as a fresh build of the changed tree,
// with the stats of a build given that tree newly made, and a next build of the lent root left as
// it was keeps everything.
TEST(KeptSubtrees, ARootLentAndChangedLaysOutAsTheChangedTreeNewlyMade) {
  for (const Case& row : cases()) {
    SurfaceLayoutState lent;
    SurfaceLayoutState given;
    for (std::uint64_t generation = 1; generation <= 2; ++generation) {
      build_surface_layout(lent, deep_tree(), kWindow, generation);
      build_surface_layout(given, deep_tree(), kWindow, generation);
    }
    std::optional<Element> root = lend_kept_root(lent);
    ASSERT_TRUE(root.has_value());
    EXPECT_FALSE(lend_kept_root(lent).has_value()) << "lent twice";
    row.apply(*root);
    const SurfaceLayout by_lent = build_surface_layout(lent, std::move(*root), kWindow, 3);
    Element changed = deep_tree();
    row.apply(changed);
    Element alone = changed.clone();
    const SurfaceLayout by_given = build_surface_layout(given, std::move(changed), kWindow, 3);
    SurfaceLayoutState fresh;
    const SurfaceLayout by_fresh = build_surface_layout(fresh, std::move(alone), kWindow, 1);
    EXPECT_EQ(seen(by_lent), seen(by_fresh)) << row.what;
    EXPECT_EQ(*by_lent.stats, *by_given.stats) << row.what;

    std::optional<Element> again = lend_kept_root(lent);
    ASSERT_TRUE(again.has_value());
    const SurfaceLayout kept_whole = build_surface_layout(lent, std::move(*again), kWindow, 4);
    EXPECT_EQ(seen(kept_whole), seen(by_fresh)) << row.what;
    EXPECT_EQ(kept_whole.stats->relaid, 0u) << row.what;
    EXPECT_EQ(kept_whole.stats->reused, kept_whole.stats->nodes) << row.what;
  }
}

// An anchored element is hoisted out of the flow by every build: the subtree holding it is
// projected, whatever the last build kept.
TEST(KeptSubtrees, ASubtreeHoldingAnAnchoredElementIsAlwaysProjected) {
  const auto tree = [](float width) {
    Element root = deep_tree();
    Element overlay = with<52>(box("overlay"), Boxed<Anchor>(Anchor{}));
    overlay.style.set_width(30.0F);
    root.children[1].children[0].children.push_back(std::move(overlay));
    deep_cell(root).style.set_width(width);
    return root;
  };
  SurfaceLayoutState kept;
  SurfaceLayoutState full;
  build_surface_layout(kept, tree(20.0F), kWindow, 1);
  build_surface_layout(full, tree(20.0F), kWindow, 1);
  for (std::uint64_t generation = 2; generation <= 3; ++generation) {
    for (NodeDescriptor& descriptor : full.descriptors) forget_sources(descriptor);
    full.kept_root.reset();
    const SurfaceLayout by_full = build_surface_layout(full, tree(33.0F), kWindow, generation);
    const SurfaceLayout by_kept = build_surface_layout(kept, tree(33.0F), kWindow, generation);
    ASSERT_EQ(kept.descriptors.size(), 2u);
    EXPECT_EQ(seen(by_kept), seen(by_full)) << generation;
    EXPECT_EQ(*by_kept.stats, *by_full.stats) << generation;
  }
}

}  // namespace
}  // namespace kept_subtree_test
