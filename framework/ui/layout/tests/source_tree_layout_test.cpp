// A tree built afresh whose every node the projection took as it is is laid out from the given
// tree itself rather than from a copy made of its descriptors: the layout must be the one the copy
// gives, in that build and in the builds after it, and any tree the projection changes (a fragment
// flattened, an overlay hoisted, a direction written down) must take the copy.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/ui/layout/incremental_build.h"
#include "framework/ui/layout/layout_direction.h"
#include "framework/ui/layout/tests/descriptor_fixtures.h"
#include "framework/ui/layout/tests/same_layout_tree.h"

namespace source_tree_layout_test {
namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

constexpr LayoutConstraint kWindow{400, 400, 0, 100000};
const ViewportRect kViewport{0, 0, 400, 100000};

Element cell(const std::string& name, float width) {
  Element element = Element::with_name(name);
  element.style.set_width(width);
  element.style.set_min_height(12.0F);
  return element;
}

Element cells_row(const std::string& name, float first_width) {
  std::vector<Element> cells;
  for (int i = 0; i < 3; ++i) cells.push_back(cell(name + "-" + std::to_string(i), i == 0 ? first_width : 30.0F));
  return Element::set_name(row_with_children(std::move(cells)), name);
}

Element fragment(std::vector<Element> children) {
  Element element = Element::append_children(Element::default_element(), std::move(children));
  element.layout_role = LayoutRole::Structural;
  return element;
}

Element rows_root(std::vector<Element> rows) { return Element::set_name(element_with_children(std::move(rows)), "root"); }

struct Case {
  const char* what;
  // The tree, its first cell `first_width` wide.
  std::function<Element(float first_width)> make;
  bool laid_from_source;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> rows = {
      {"rows of boxes", [](float w) { return rows_root(kids(cells_row("a", w), cells_row("b", 30.0F))); }, true},
      {"a fragment holding one row",
       [](float w) { return rows_root(kids(fragment(kids(cells_row("a", w))), cells_row("b", 30.0F))); }, false},
      {"a fragment as the root", [](float w) { return fragment(kids(cells_row("a", w))); }, false},
      {"an overlay among the rows",
       [](float w) {
         return rows_root(kids(cells_row("a", w), with<52>(box("overlay"), Boxed<Anchor>(Anchor{})), cells_row("b", 30.0F)));
       },
       false},
      {"right to left from the root",
       [](float w) {
         Element root = rows_root(kids(cells_row("a", w), cells_row("b", 30.0F)));
         root.style.update_direction(kDirectionRtl);
         return root;
       },
       false},
  };
  return rows;
}

void expect_layout_of(const SurfaceLayout& layout, const Element& tree) {
  const SurfaceLayout reference = layout_surface_roots(tree, kWindow, kViewport, 0.0f, 0.0f);
  const std::vector<LayoutNode>& got = layout.roots;
  const std::vector<LayoutNode>& want = reference.roots;
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) layout_test::expect_same_tree(got[i], want[i]);
}

TEST(SourceTreeLayout, AFreshBuildAndTheBuildsAfterItLayOutAsACopyOfTheDescriptorsWould) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    SurfaceLayoutState state;
    const std::uint64_t before = descriptor_build_counts().laid_from_source;
    const SurfaceLayout fresh = build_surface_layout(state, c.make(20.0F), kWindow, 1);
    EXPECT_EQ(descriptor_build_counts().laid_from_source - before, c.laid_from_source ? 1u : 0u);
    expect_layout_of(fresh, c.make(20.0F));
    // The next builds serve what did not change from the pass over the given tree, which the state
    // keeps: a changed cell, then the tree as it was.
    const SurfaceLayout changed = build_surface_layout(state, c.make(44.0F), kWindow, 2);
    expect_layout_of(changed, c.make(44.0F));
    const SurfaceLayout back = build_surface_layout(state, c.make(20.0F), kWindow, 3);
    expect_layout_of(back, c.make(20.0F));
    EXPECT_EQ(descriptor_build_counts().laid_from_source - before, c.laid_from_source ? 1u : 0u);
  }
}

// A root of a new identity is built afresh while the state keeps the last tree: the build takes the
// given tree into the kept one and lays out from that, whether the frame changed one cell, a whole
// row, or nothing but the root's key.
TEST(SourceTreeLayout, ARootOfANewIdentityIsLaidOutFromTheTreeTheStateKeeps) {
  struct Frame {
    const char* root_key;
    float first_width;
    int rows;
  };
  const std::vector<Frame> frames = {
      {"@key:a", 20.0F, 2}, {"@key:b", 20.0F, 2}, {"@key:a", 44.0F, 2}, {"@key:b", 44.0F, 3}, {"@key:a", 20.0F, 2}};
  const auto make = [](const Frame& frame) {
    std::vector<Element> rows;
    for (int i = 0; i < frame.rows; ++i) {
      rows.push_back(cells_row("r" + std::to_string(i), i == 0 ? frame.first_width : 30.0F));
    }
    return Element::set_name(element_with_children(std::move(rows)), frame.root_key);
  };
  SurfaceLayoutState state;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const std::uint64_t before = descriptor_build_counts().laid_from_source;
    const SurfaceLayout layout = build_surface_layout(state, make(frames[i]), kWindow, i + 1);
    EXPECT_EQ(descriptor_build_counts().laid_from_source - before, 1u);
    expect_layout_of(layout, make(frames[i]));
  }
}

}  // namespace
}  // namespace source_tree_layout_test
