// Descriptors below a stored parent share their nodes in the parent's laid subtree instead of
// holding copies: a write through one must reach exactly the holders a sync would have carried it
// to, and a copy of a stored node must never write into the original.
#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/layout/geometry_projection.h"
#include "framework/ui/layout/incremental_build.h"
#include "framework/testing/alloc/count_allocations.h"
#include "framework/ui/layout/tests/descriptor_fixtures.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

NodeDescriptor described_fresh(const Element& root) {
  const std::vector<ProjectedNode> roots = project_element_tree(root, 1, 1);
  return NodeDescriptor::build(std::nullopt, roots.at(0));
}

LayoutNode laid_keyed(const std::string& key, float x1, std::vector<LayoutNode> children = {}) {
  LayoutNode node;
  node.key = make_shared_text(key);
  node.x1 = x1;
  node.children = std::move(children);
  return node;
}

// p (a, b (c)), laid with x1 = 1 for p, 2 for a, 3 for b, 4 for c.
NodeDescriptor stored_sharing_tree() {
  NodeDescriptor p = described_fresh(box("p", kids(box("a"), box("b", kids(box("c"))))));
  std::vector<LayoutNode> b_children;
  b_children.push_back(laid_keyed("c", 4));
  std::vector<LayoutNode> p_children;
  p_children.push_back(laid_keyed("a", 2));
  p_children.push_back(laid_keyed("b", 3, std::move(b_children)));
  store_layout(p, laid_keyed("p", 1, std::move(p_children)));
  return p;
}

TEST(StoredNodeSharing, AWriteBelowReachesEveryStoredAncestorAndNoCopy) {
  NodeDescriptor p = stored_sharing_tree();
  const LayoutNodeHolder b = p.children[1].cached_node;
  const LayoutNodeHolder c = p.children[1].children[0].cached_node;
  LayoutNodeHolder whole = p.cached_node;
  p.children[1].children[0].cached_node->x1 = 40;
  EXPECT_EQ(p.children[1].cached_node->children[0].x1, 40);
  EXPECT_EQ(p.cached_node->children[1].children[0].x1, 40);
  EXPECT_EQ(b->children[0].x1, 4);
  EXPECT_EQ(c->x1, 4);
  EXPECT_EQ(whole->children[1].children[0].x1, 4);
  whole->children[0].x1 = 20;
  EXPECT_EQ(p.children[0].cached_node->x1, 2);
  EXPECT_EQ(p.cached_node->children[0].x1, 2);
}

// A child given a node of its own is copied into its place by the sync and shares that place from
// then on, its own children with it; a child the parent's new node has no place for keeps its last
// node, whatever becomes of the parent's.
TEST(StoredNodeSharing, ChildrenFollowTheirPlacesAcrossStoresAndSyncs) {
  NodeDescriptor p = stored_sharing_tree();
  std::vector<LayoutNode> b_children;
  b_children.push_back(laid_keyed("c", 6));
  store_layout(p.children[1], laid_keyed("b", 5, std::move(b_children)));
  EXPECT_EQ(p.cached_node->children[1].x1, 3) << "not before the sync";
  sync_cached_children(p);
  EXPECT_EQ(p.cached_node->children[1].x1, 5);
  EXPECT_EQ(p.cached_node->children[1].children[0].x1, 6);
  p.children[1].children[0].cached_node->x1 = 60;
  EXPECT_EQ(p.cached_node->children[1].children[0].x1, 60);

  std::vector<LayoutNode> only_b;
  only_b.push_back(laid_keyed("b", 7));
  store_layout(p, laid_keyed("p", 1, std::move(only_b)));
  ASSERT_TRUE(p.children[0].cached_node.has_value());
  EXPECT_EQ(p.children[0].cached_node->x1, 2);
  EXPECT_EQ(p.children[1].cached_node->x1, 7);
  store_layout(p, laid_keyed("p", 1));
  p.children[0].cached_node->x1 = 8;
  EXPECT_EQ(p.children[0].cached_node->x1, 8);
  EXPECT_EQ(p.children[1].cached_node->x1, 7);
  EXPECT_TRUE(p.cached_node->children.empty());
}

// A surface of one root hands out the root's stored node itself, which the next build writes in
// place (a restyle, a child laid out alone and copied into its place): roots someone still holds
// then stay as they were handed out, and the new ones are what a fresh state lays out.
TEST(StoredNodeSharing, RootsHeldAcrossABuildStayAsHandedOut) {
  const LayoutConstraint window{400, 400, 300, 300};
  const auto tree = [](ColorValue colour, float width) {
    Element cell = Element::height(Element::width(with<11>(box("cell"), std::move(colour)), width), 10);
    Element row = named(ElementKind{ElementKind::Flex{Axis::Horizontal, Justify::Start, AlignItems::Start}}, "row",
                        kids(std::move(cell), Element::height(Element::width(box("other"), 40), 10)));
    return box("root", kids(std::move(row)));
  };
  const ColorValue red = ColorValue::fixed({1, 0, 0, 1});
  const ColorValue blue = ColorValue::fixed({0, 0, 1, 1});
  const auto cell_of = [](const SurfaceLayout& layout) -> const LayoutNode& {
    return layout.roots.front().children.at(0).children.at(0);
  };
  struct Case {
    const char* name;
    ColorValue colour;
    float width;
    bool restyled;
  };
  const Case cases[] = {{"restyled", blue, 30, true}, {"laid out below", red, 50, false}};
  for (const Case& c : cases) {
    for (const bool held : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (held ? ", held" : ", let go"));
      SurfaceLayoutState state;
      std::optional<SurfaceLayout> first = build_surface_layout(state, tree(red, 30), window, 1);
      const LayoutNode before = cell_of(*first);
      if (!held) first.reset();
      const SurfaceLayout next = build_surface_layout(state, tree(c.colour, c.width), window, 2);
      ASSERT_TRUE(next.stats);
      EXPECT_EQ(next.stats->restyled > 0, c.restyled);
      EXPECT_LT(next.stats->relaid, next.stats->nodes);
      if (first) {
        EXPECT_EQ(cell_of(*first).style.background(), before.style.background());
        EXPECT_EQ(cell_of(*first).x1, before.x1);
      }
      SurfaceLayoutState fresh;
      const SurfaceLayout anew = build_surface_layout(fresh, tree(c.colour, c.width), window, 1);
      EXPECT_EQ(cell_of(next).style.background(), cell_of(anew).style.background());
      EXPECT_EQ(cell_of(next).x1, cell_of(anew).x1);
      EXPECT_EQ(next.roots.front().children.at(0).children.at(1).x0, anew.roots.front().children.at(0).children.at(1).x0);
    }
  }
}

}  // namespace

namespace {

// Every laid node's key, box, lines and looks: what a node left stale, or read after it was
// freed, would differ in.
void collect_laid(const vesk_ui::LayoutNode& node, std::vector<std::string>& out) {
  vesk_ui::Element styled(node.kind);
  styled.style = node.style;
  std::string line = std::string(vesk_ui::text_of(node.key)) + " " + std::to_string(node.x0) + "," +
                     std::to_string(node.y0) + "," + std::to_string(node.x1) + "," + std::to_string(node.y1) +
                     " looks " + std::to_string(vesk_ui::kept_style_hashes(styled).looks);
  for (const std::string& text : node.lines) line += " | " + text;
  out.push_back(std::move(line));
  for (const vesk_ui::LayoutNode& child : node.children) collect_laid(child, out);
}

std::vector<std::string> laid_lines(const std::vector<vesk_ui::LayoutNode>& roots) {
  std::vector<std::string> out;
  for (const vesk_ui::LayoutNode& root : roots) collect_laid(root, out);
  return out;
}

// A frame of a list of keyed rows, each a fixed-size cell beside a label: one cell may be wider
// (laid out below its row) and one blue (restyled).
struct Frame {
  const char* what;
  std::vector<std::string> rows;
  std::string wide;
  std::string blue;
};

vesk_ui::Element frame_tree(const Frame& frame) {
  using namespace vesk_ui;
  using namespace vesk_ui::testing;
  std::vector<Element> rows;
  for (const std::string& key : frame.rows) {
    const ColorValue colour = key == frame.blue ? ColorValue::fixed({0, 0, 1, 1}) : ColorValue::fixed({1, 0, 0, 1});
    Element cell = Element::height(Element::width(with<11>(box(key + ".cell"), colour), key == frame.wide ? 50 : 30), 10);
    rows.push_back(named(ElementKind{ElementKind::Flex{Axis::Horizontal, Justify::Start, AlignItems::Start}}, key,
                         kids(std::move(cell), text(key + ".label", "row " + key))));
  }
  return box("root", kids(box("list", std::move(rows))));
}

// Frame after frame, each build hands out what a fresh state lays out, and roots a caller keeps
// (for one or more later builds, or beside a copy the caller takes) stay as they were handed out.
TEST(StoredNodeSharing, EveryFrameMatchesAFreshStateAndHeldRootsStay) {
  using namespace vesk_ui;
  const LayoutConstraint window{400, 400, 300, 300};
  const std::vector<Frame> frames = {
      {"fresh", {"a", "b", "c"}, "", ""},
      {"a leaf laid out below", {"a", "b", "c"}, "b", ""},
      {"a restyle", {"a", "b", "c"}, "b", "c"},
      {"the same tree", {"a", "b", "c"}, "b", "c"},
      {"a row added", {"a", "b", "c", "d"}, "b", "c"},
      {"a row removed", {"a", "c", "d"}, "", "c"},
      {"rows reordered", {"d", "a", "c"}, "", "c"},
      {"a keyed row moved in, another restyled", {"d", "b", "a", "c"}, "a", "b"},
      {"the first tree again", {"a", "b", "c"}, "", ""},
  };
  struct Holding {
    const char* what;
    int even_frames;  // later builds a frame's roots are held for
    int odd_frames;
    bool take_beside;  // a copy of the roots taken while the caller holds them
  };
  const Holding holdings[] = {
      {"dropped", 0, 0, false},
      {"held one build", 1, 1, false},
      {"held three builds", 3, 3, false},
      {"every other held two", 2, 0, false},
      {"taken beside the held ones", 1, 2, true},
  };
  struct Held {
    SurfaceLayout layout;
    std::vector<std::string> as_handed_out;
    int builds_left;
    const char* what;
  };
  for (const Holding& holding : holdings) {
    SCOPED_TRACE(holding.what);
    SurfaceLayoutState state;
    std::vector<Held> held;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE(frames[i].what);
      SurfaceLayout layout = build_surface_layout(state, frame_tree(frames[i]), window, i + 1);
      SurfaceLayoutState fresh;
      const std::vector<std::string> expected =
          laid_lines(build_surface_layout(fresh, frame_tree(frames[i]), window, 1).roots);
      EXPECT_EQ(laid_lines(layout.roots), expected);
      for (Held& kept : held) {
        EXPECT_EQ(laid_lines(kept.layout.roots), kept.as_handed_out) << "held since " << kept.what;
        --kept.builds_left;
      }
      std::erase_if(held, [](const Held& kept) { return kept.builds_left <= 0; });
      const int hold = i % 2 == 0 ? holding.even_frames : holding.odd_frames;
      if (hold > 0) held.push_back(Held{layout, expected, hold, frames[i].what});
      if (holding.take_beside) {
        EXPECT_EQ(laid_lines(take_laid_roots(state, layout)), expected);
      }
    }
  }
}

// A build that runs out of memory at any allocation while a caller holds the last roots leaves
// those roots as they were handed out, and the next build of the same tree hands out what a fresh
// state lays out.
TEST(StoredNodeSharing, ABuildOutOfMemoryLeavesHeldRootsAndTheNextBuildWhole) {
  using namespace vesk_ui;
  const LayoutConstraint window{400, 400, 300, 300};
  const Frame before{"before", {"a", "b"}, "", ""};
  const Frame after{"after", {"a", "b"}, "", "b"};
  SurfaceLayoutState fresh;
  const std::vector<std::string> expected = laid_lines(build_surface_layout(fresh, frame_tree(after), window, 1).roots);
  for (std::uint64_t succeeding = 0;; ++succeeding) {
    SurfaceLayoutState state;
    const SurfaceLayout held = build_surface_layout(state, frame_tree(before), window, 1);
    const std::vector<std::string> handed_out = laid_lines(held.roots);
    vesk_ui::Element given = frame_tree(after);
    bool failed = false;
    {
      const vesk_testing::FailAllocation failing(succeeding);
      try {
        build_surface_layout(state, std::move(given), window, 2);
      } catch (const std::bad_alloc&) {
      }
      failed = failing.failed();
    }
    EXPECT_EQ(laid_lines(build_surface_layout(state, frame_tree(after), window, 3).roots), expected)
        << "allocation " << succeeding;
    EXPECT_EQ(laid_lines(held.roots), handed_out) << "allocation " << succeeding;
    if (!failed) break;
  }
}

}  // namespace
