/*
 * Builds descriptor trees from projected element trees and checks what a second build over a
 * previous one keeps, and whether it marks a node as unchanged, to restyle or to lay out again.
 * Most of the rebuild tests go the same way: build afresh, call settle to put in place what a
 * layout pass would have stored, rebuild from an edited tree, then look descriptors up by path.
 * Settling has to come before the rebuild, since a fresh descriptor counts as due for layout and
 * holds no stored node. The remaining tests cover snapshots, saturating counts, the list of asked
 * constraints and the map of descriptors by identity.
 */
#include "framework/ui/layout/node_descriptor.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/layout/descriptor_map.h"
#include "framework/ui/layout/element_tree_hash.h"
#include "framework/ui/layout/tests/descriptor_fixtures.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

constexpr NodeChange U = NodeChange::Unchanged;
constexpr NodeChange S = NodeChange::Restyle;
constexpr NodeChange R = NodeChange::Relayout;

// Projects with the same two numbers as rebuild, so both builds give a node the same identity. An
// empty projection makes at(0) throw instead of reading past the end.
NodeDescriptor build_fresh(const Element& root) {
  const std::vector<ProjectedNode> roots = project_element_tree(root, 1, 1);
  return NodeDescriptor::build(std::nullopt, roots.at(0));
}

// Takes the previous tree by value and moves it into the build, which may reuse its descriptors: a
// caller that moves its tree in must not read it afterwards.
NodeDescriptor rebuild(NodeDescriptor previous, const Element& root) {
  const std::vector<ProjectedNode> roots = project_element_tree(root, 1, 1);
  return NodeDescriptor::build(std::move(previous), roots.at(0));
}

// Property 4 is the width and 5 the height. With both set, a change inside the node need not reach
// its ancestors, which several cases below depend on.
Element fixed(Element element, float w = 50.0f, float h = 20.0f) {
  return with<5>(with<4>(std::move(element), OptionalFloat(w)), OptionalFloat(h));
}

// root (Flex) -> a (Box) -> a1 (Text), and b (Text). `edit` changes the tree before it is built.
using Edit = std::function<void(Element& root)>;
// The resulting paths are g@0 for the root, g@0/g@0 for a, g@0/g@0/g@0 for a1 and g@0/g@1 for b;
// the tables of expected changes use them as keys.
Element base_tree(const Edit& edit) {
  Element root = named(ElementKind{ElementKind::Flex{Axis::Vertical, Justify::Start, AlignItems::Stretch}}, "root",
                       kids(box("a", kids(text("a1", "one"))), text("b", "two")));
  if (edit) edit(root);
  return root;
}

// Both edits start from a new base tree, so whatever `before` sets and the second tree should
// still have must be set again by `after`. `expected` names every descriptor of the second tree,
// since it is compared as a whole.
struct ChangeCase {
  const char* name;
  Edit before;
  Edit after;
  std::map<std::string, NodeChange> expected;
};

// Pre-order: path, name, child count and both hashes of every descriptor.
void describe(const NodeDescriptor& descriptor, std::vector<std::string>& out) {
  // With the hashes in the line, two builds of equal shape still differ when a node was hashed
  // from other content.
  out.push_back(descriptor.path + " " + std::string(descriptor.element.name_text()) + " " +
                std::to_string(descriptor.children.size()) + " " + std::to_string(descriptor.layout_hash) + " " +
                std::to_string(descriptor.style_hash));
  for (const NodeDescriptor& child : descriptor.children) describe(child, out);
}

// A build that owns the kept projection expands its pending nodes one after another into the room of
// the child lists it has done with: lists of other lengths, some expanded inside others, must leave
// every descriptor as a build of the whole projection makes it, afresh and over a previous build.
TEST(NodeDescriptor, OwnedKeptProjectionBuildsWhatTheWholeProjectionBuilds) {
  const auto row = [](const std::string& name, int cells) {
    std::vector<Element> children;
    for (int i = 0; i < cells; ++i) children.push_back(text(name + "-" + std::to_string(i), "t"));
    return box(name, std::move(children));
  };
  struct TreeCase {
    const char* name;
    std::function<Element()> make;
  };
  // The first case runs through child lists of 5, 2, 0 and 7, so the room left by one list is in
  // turn too large and too small for a later one. The second has lists of 3 and 6 expanded inside
  // another list.
  const std::vector<TreeCase> cases = {
      {"rows shrinking then growing", [&] { return box("root", kids(row("a", 5), row("b", 2), row("c", 0), row("d", 7))); }},
      {"rows nested in rows", [&] { return box("root", kids(box("a", kids(row("a1", 3), row("a2", 6))), row("b", 4))); }},
      {"one wide row", [&] { return box("root", kids(row("a", 12))); }},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> whole;
    describe(build_fresh(c.make()), whole);
    // The root and its entries stay alive in this lambda until the build has ended, because
    // pending nodes are expanded during the build and not by the projection. A failing ASSERT
    // leaves only the lambda, so the test goes on with the next call.
    const auto owned_build = [&](std::optional<NodeDescriptor> previous) {
      const Element root = c.make();
      std::vector<SubtreeEntry> entries;
      ASSERT_TRUE(element_subtree_entries(root, entries).has_value());
      std::vector<ProjectedNode> roots = project_element_tree_kept(root, 1, 1, entries);
      ASSERT_EQ(roots.size(), 1u);
      std::vector<std::string> owned;
      // Moving the projected node in gives the build ownership of it, which is the case under
      // test; build_fresh passes a const reference instead.
      describe(NodeDescriptor::build(std::move(previous), std::move(roots[0])), owned);
      EXPECT_EQ(owned, whole);
    };
    owned_build(std::nullopt);
    // Over a previous build whose nodes are not settled, every pending node is expanded again.
    owned_build(build_fresh(c.make()));
  }
}

// A root built afresh takes its shape while it is built: one entry per descriptor, its child count,
// in pre-order, after what the list held. The descriptors are the ones a plain build makes.
TEST(NodeDescriptor, ABuildAfreshTakesTheShapeOfWhatItBuilds) {
  const auto make = [] {
    return box("root", kids(box("a", kids(text("a1", "x"), box("a2", kids(text("a21", "y"))))), box("b"),
                            box("c", kids(text("c1", "z")))));
  };
  std::vector<std::string> plain;
  describe(build_fresh(make()), plain);
  const Element root = make();
  std::vector<SubtreeEntry> entries;
  ASSERT_TRUE(element_subtree_entries(root, entries).has_value());
  std::vector<ProjectedNode> roots = project_element_tree_kept(root, 1, 1, entries);
  ASSERT_EQ(roots.size(), 1u);
  // The 9 stands for what the list held before and must stay in front. The counts follow in
  // pre-order: root 3, a 2, a1 0, a2 1, a21 0, b 0, c 1, c1 0.
  std::vector<std::uint32_t> shape{9};
  std::vector<std::string> shaped;
  describe(NodeDescriptor::build_fresh(std::move(roots[0]), shape), shaped);
  EXPECT_EQ(shaped, plain);
  EXPECT_EQ(shape, (std::vector<std::uint32_t>{9, 3, 2, 0, 1, 0, 0, 1, 0}));
}

TEST(NodeDescriptor, ChangesFollowSignaturesChildrenAndSizes) {
  // Two themes with equal content behind different handles: the last case swaps one for the other
  // and expects a restyle of the node and its ancestors, not a new layout.
  const ThemeHandle theme_a = std::make_shared<const theme::Theme>();
  const ThemeHandle theme_b = std::make_shared<const theme::Theme>();
  const auto on_a1 = [](auto write) { return [write](Element& root) { write(root.children[0].children[0]); }; };
  const auto on_a = [](auto write) { return [write](Element& root) { write(root.children[0]); }; };
  // A change climbs from the node to its ancestors and leaves the sibling b alone. A fixed size
  // limits the climb: new padding in a 50 x 20 node lays out only that node, and new text in it is
  // only a restyle. Changing the fixed width from 50 to 60 alters what the parent sees, so the
  // ancestors are laid out again. An added or removed child marks its parent and the parent's
  // ancestors, while a child that stays is unchanged.
  const std::vector<ChangeCase> cases = {
      {"identical", nullptr, nullptr, {{"g@0", U}, {"g@0/g@0", U}, {"g@0/g@0/g@0", U}, {"g@0/g@1", U}}},
      {"text colour", nullptr,
       on_a1([](Element& e) { e = with<13>(std::move(e), ColorValue::fixed({1, 0, 0, 1})); }),
       {{"g@0", S}, {"g@0/g@0", S}, {"g@0/g@0/g@0", S}, {"g@0/g@1", U}}},
      {"width", nullptr, on_a1([](Element& e) { e = with<4>(std::move(e), OptionalFloat(30.0f)); }),
       {{"g@0", R}, {"g@0/g@0", R}, {"g@0/g@0/g@0", R}, {"g@0/g@1", U}}},
      {"fixed size, padding", on_a1([](Element& e) { e = fixed(std::move(e)); }),
       on_a1([](Element& e) { e = with<0>(fixed(std::move(e)), Edges{1, 1, 1, 1}); }),
       {{"g@0", U}, {"g@0/g@0", U}, {"g@0/g@0/g@0", R}, {"g@0/g@1", U}}},
      {"fixed size, new width", on_a1([](Element& e) { e = fixed(std::move(e)); }),
       on_a1([](Element& e) { e = fixed(std::move(e), 60.0f); }),
       {{"g@0", R}, {"g@0/g@0", R}, {"g@0/g@0/g@0", R}, {"g@0/g@1", U}}},
      {"fixed size text", on_a1([](Element& e) { e = fixed(std::move(e)); }),
       on_a1([](Element& e) { e = fixed(text("a1", "changed")); }),
       {{"g@0", S}, {"g@0/g@0", S}, {"g@0/g@0/g@0", S}, {"g@0/g@1", U}}},
      {"text", nullptr, on_a1([](Element& e) { e = text("a1", "changed"); }),
       {{"g@0", R}, {"g@0/g@0", R}, {"g@0/g@0/g@0", R}, {"g@0/g@1", U}}},
      {"removed child", nullptr, on_a([](Element& e) { e.children.clear(); }),
       {{"g@0", R}, {"g@0/g@0", R}, {"g@0/g@1", U}}},
      {"added child", nullptr, on_a([](Element& e) { e.children.push_back(box("a2")); }),
       {{"g@0", R}, {"g@0/g@0", R}, {"g@0/g@0/g@0", U}, {"g@0/g@0/g@1", R}, {"g@0/g@1", U}}},
      {"renamed child", nullptr, on_a1([](Element& e) { e.name = make_shared_text("other"); }),
       {{"g@0", R}, {"g@0/g@0", R}, {"g@0/g@0/g@0", R}, {"g@0/g@1", U}}},
      // Outside both signatures: laid out again, so the new value reaches the node.
      {"opacity", nullptr, on_a1([](Element& e) { e = with<64>(std::move(e), OptionalFloat(0.5f)); }),
       {{"g@0", R}, {"g@0/g@0", R}, {"g@0/g@0/g@0", R}, {"g@0/g@1", U}}},
      {"basis percent", nullptr, on_a1([](Element& e) { e = with<79>(std::move(e), OptionalFloat(40.0f)); }),
       {{"g@0", R}, {"g@0/g@0", R}, {"g@0/g@0/g@0", R}, {"g@0/g@1", U}}},
      {"aspect ratio and inset", nullptr,
       on_a([](Element& e) { e = with<3>(with<50>(std::move(e), 2.0f), Edges{1, 0, 0, 0}); }),
       {{"g@0", R}, {"g@0/g@0", R}, {"g@0/g@0/g@0", U}, {"g@0/g@1", U}}},
      {"opacity with a colour", nullptr,
       on_a1([](Element& e) {
         // The colour alone would give a restyle, as in the second case. The opacity set with it
         // has to win, or the new value would be lost behind the weaker change.
         e = with<64>(with<13>(std::move(e), ColorValue::fixed({1, 0, 0, 1})), OptionalFloat(0.5f));
       }),
       {{"g@0", R}, {"g@0/g@0", R}, {"g@0/g@0/g@0", R}, {"g@0/g@1", U}}},
      {"equal theme, new handle", on_a([&](Element& e) { e = with<95>(std::move(e), theme_a); }),
       on_a([&](Element& e) { e = with<95>(std::move(e), theme_b); }),
       {{"g@0", S}, {"g@0/g@0", S}, {"g@0/g@0/g@0", S}, {"g@0/g@1", U}}},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    NodeDescriptor first = build_fresh(base_tree(c.before));
    // Without this step every node would still be marked for layout from the fresh build, and the
    // "identical" case could not come out unchanged.
    settle(first);
    const NodeDescriptor second = rebuild(std::move(first), base_tree(c.after));
    // The maps are compared whole, so a path too many fails as well: in the "removed child" case
    // this also shows that no descriptor is left for a1.
    EXPECT_EQ(changes_of(second), c.expected);
    // Reused descriptors keep what the layout pass stored.
    for (const auto& [path, change] : c.expected) {
      const NodeDescriptor* d = find_descriptor(second, path);
      ASSERT_NE(d, nullptr) << path;
      // This path occurs only in the "added child" case, where a2 has no old descriptor to take
      // over. Every other node keeps its stored node, even when it is marked for layout again.
      const bool new_node = path == "g@0/g@0/g@1";
      EXPECT_EQ(d->cached_node.has_value(), !new_node) << path;
    }
  }
}

TEST(NodeDescriptor, AFreshBuildRemembersNothing) {
  const NodeDescriptor built = build_fresh(base_tree(nullptr));
  for (const auto& [path, change] : changes_of(built)) {
    const NodeDescriptor* d = find_descriptor(built, path);
    EXPECT_EQ(change, R) << path;
    EXPECT_FALSE(d->cached_node.has_value());
    EXPECT_FALSE(d->constraint.has_value());
    EXPECT_EQ(d->origin_x, 0.0f);
    EXPECT_EQ(d->origin_y, 0.0f);
  }
  NodeDescriptor settled = build_fresh(base_tree(nullptr));
  settle(settled);
  const NodeDescriptor again = rebuild(std::move(settled), base_tree(nullptr));
  // The origin 3 and the 0..100 constraint are the values that settle stored. A fresh build starts
  // with origin 0 and no constraint, so they can only have come over from the previous tree.
  EXPECT_EQ(again.origin_x, 3.0f);
  EXPECT_EQ(again.constraint, (LayoutConstraint{0.0f, 100.0f, 0.0f, 100.0f}));
}

TEST(NodeDescriptor, KeyedChildrenKeepTheirDescriptorsWhereverTheyMove) {
  // A name starting with "@key:" gives the path segment k:x in place of a position such as g@0,
  // which is why the identity survives the swap.
  const auto keyed = [](bool swapped) {
    std::vector<Element> children = kids(box("@key:x"), box("@key:y"));
    if (swapped) std::swap(children[0], children[1]);
    return box("root", std::move(children));
  };
  NodeDescriptor first = build_fresh(keyed(false));
  settle(first);
  // The value 111 marks the old descriptor of x, so that it can be recognised at its new position.
  first.children[0].cached_node->x1 = 111.0f;
  const NodeDescriptor second = rebuild(std::move(first), keyed(true));
  // The order of the children is part of what the root depends on, so the root is laid out again
  // although both children are unchanged.
  EXPECT_EQ(second.change, R);
  ASSERT_EQ(second.children.size(), 2u);
  EXPECT_EQ(second.children[1].path, "g@0/k:x");
  EXPECT_EQ(second.children[1].change, U);
  EXPECT_EQ(second.children[1].cached_node->x1, 111.0f);
  EXPECT_EQ(second.children[0].change, U);

  // Two children of one identity: the first takes the old descriptor, the second starts afresh.
  NodeDescriptor single = build_fresh(box("root", kids(box("@key:dup"))));
  settle(single);
  // An old descriptor can be handed on only once. The second "@key:dup" finds it taken and comes
  // out like a new node, without a stored node and marked for layout.
  const NodeDescriptor doubled = rebuild(std::move(single), box("root", kids(box("@key:dup"), box("@key:dup"))));
  EXPECT_EQ(doubled.change, R);
  EXPECT_TRUE(doubled.children[0].cached_node.has_value());
  EXPECT_FALSE(doubled.children[1].cached_node.has_value());
  EXPECT_EQ(doubled.children[1].change, R);
}

TEST(NodeDescriptor, ADescriptorOfAnotherIdentityIsNotReused) {
  NodeDescriptor first = build_fresh(box("root"));
  settle(first);
  // Path and content stay the same and only the scope differs, which shows that the scope belongs
  // to the identity and that a match by path is not enough.
  first.scope = ScopeNumbers{9, 9};
  const NodeDescriptor second = rebuild(std::move(first), box("root"));
  EXPECT_EQ(second.change, R);
  EXPECT_FALSE(second.cached_node.has_value());
}

TEST(NodeDescriptor, ToElementRebuildsTheTree) {
  const NodeDescriptor built = build_fresh(base_tree(nullptr));
  const Element element = built.to_element();
  EXPECT_EQ(element.name_text(), "root");
  ASSERT_EQ(element.children.size(), 2u);
  EXPECT_EQ(element.children[0].children[0].name_text(), "a1");
  // A descriptor holds its element without children; to_element puts the tree together again from
  // the child descriptors.
  EXPECT_TRUE(built.element.children.empty());
}

TEST(NodeDescriptor, SnapshotsCopyTheStoredNodeWithTheKey) {
  NodeDescriptor descriptor = build_fresh(box("root", kids(box("child"))));
  const SharedText key = make_shared_text("anchor");
  // Without a stored node there is nothing to copy, and the key must not be held either: its use
  // count stays at 1.
  EXPECT_FALSE(descriptor_layout_snapshot(descriptor, key).has_value());
  EXPECT_EQ(key.use_count(), 1);
  settle(descriptor);
  std::optional<LayoutSnapshot> snapshot = descriptor_layout_snapshot(descriptor, key);
  ASSERT_TRUE(snapshot.has_value());
  // The snapshot shares the key and does not copy its text, so the count rises by one and the
  // comparison below is one of handles.
  EXPECT_EQ(key.use_count(), 2);
  EXPECT_EQ(snapshot->anchor_key, key);
  // The settled node has x1 at 10. Writing 99 through the snapshot would show there if the two
  // shared a node.
  snapshot->node->x1 = 99.0f;
  EXPECT_EQ(descriptor.cached_node->x1, 10.0f) << "a deep copy";
}

TEST(NodeDescriptor, CountsSaturate) {
  NodeDescriptor built = build_fresh(box("root", kids(box("a"), box("b"))));
  EXPECT_EQ(count_descriptor_nodes(built), 3u);
  EXPECT_EQ(count_relayout_nodes(0, built), 3u);
  // Adding the three nodes to 0xFFFFFFFE would wrap around to 1 in 32 bits; the count stops at the
  // largest value instead.
  EXPECT_EQ(count_relayout_nodes(0xFFFFFFFEu, built), 0xFFFFFFFFu);
  // A node that only needs a restyle is left out, so 5 plus the root and the other child gives 7.
  built.children[0].change = S;
  EXPECT_EQ(count_relayout_nodes(5, built), 7u);
}

// The baselines of the list's entries, in order: each entry appended is told apart by its baseline.
std::vector<float> baselines(const NodeDescriptor::AskedList& list) {
  std::vector<float> out;
  for (const NodeDescriptor::Asked& asked : list) out.push_back(asked.baseline);
  return out;
}

// The entries differ in constraint and baseline: asked_list(3, 10) has the baselines 10, 11 and
// 12. The reference from append is used only until the next append, which may move the entries
// once the room in place is full.
NodeDescriptor::AskedList asked_list(std::size_t count, float first) {
  NodeDescriptor::AskedList list;
  for (std::size_t i = 0; i < count; ++i) {
    NodeDescriptor::Asked& asked = list.append();
    asked.constraint = LayoutConstraint{0.0f, static_cast<float>(i), 0.0f, 1.0f};
    asked.baseline = first + static_cast<float>(i);
  }
  return list;
}

std::vector<float> counting(std::size_t count, float first) {
  std::vector<float> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(first + static_cast<float>(i));
  return out;
}

// Lists held in place, at the room's edge and past it (held apart): every copy and move keeps the
// entries in order, over a list held either way, and a cleared list starts in place again.
TEST(NodeDescriptor, AskedListsKeepTheirEntriesThroughCopiesAndMoves) {
  constexpr std::size_t kRoom = NodeDescriptor::AskedList::kInPlace;
  // Five lengths against two lengths of the list assigned over make ten rounds, so that an
  // assignment crosses between the two ways of holding entries in both directions.
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, kRoom, kRoom + 1, 2 * kRoom}) {
    for (const std::size_t over : {std::size_t{2}, kRoom + 2}) {
      SCOPED_TRACE(::testing::Message() << count << " entries, assigned over " << over);
      const std::vector<float> expected = counting(count, 10.0f);
      const NodeDescriptor::AskedList list = asked_list(count, 10.0f);
      EXPECT_EQ(list.size(), count);
      EXPECT_EQ(list.empty(), count == 0);
      EXPECT_EQ(baselines(list), expected);

      NodeDescriptor::AskedList copied(list);
      EXPECT_EQ(baselines(copied), expected);
      // The list assigned over starts at 50 and the source at 10, so an entry left behind would be
      // seen in the baselines.
      NodeDescriptor::AskedList assigned = asked_list(over, 50.0f);
      assigned = list;
      EXPECT_EQ(baselines(assigned), expected);
      EXPECT_EQ(baselines(list), expected) << "the source is left as it was";

      NodeDescriptor::AskedList moved(std::move(copied));
      EXPECT_EQ(baselines(moved), expected);
      NodeDescriptor::AskedList move_assigned = asked_list(over, 50.0f);
      move_assigned = std::move(assigned);
      EXPECT_EQ(baselines(move_assigned), expected);

      // A copy is its own: growing it leaves the source alone.
      NodeDescriptor::AskedList grown(list);
      // With exactly kRoom entries copied, this append is the one that takes the list past its
      // room in place.
      grown.append().baseline = 99.0f;
      std::vector<float> grown_expected = expected;
      grown_expected.push_back(99.0f);
      EXPECT_EQ(baselines(grown), grown_expected);
      EXPECT_EQ(baselines(list), expected);

      move_assigned.clear();
      EXPECT_TRUE(move_assigned.empty());
      EXPECT_EQ(baselines(move_assigned), std::vector<float>{});
      // After the clear, the new entry must be the first and only one; an old count or old entry
      // kept by the list would appear beside it.
      move_assigned.append().baseline = 99.0f;
      EXPECT_EQ(baselines(move_assigned), std::vector<float>{99.0f});
    }
  }
}

TEST(DescriptorMap, KeysAreTheIdentityAsText) {
  std::vector<NodeDescriptor> descriptors;
  descriptors.push_back(build_fresh(box("first")));
  descriptors.push_back(build_fresh(box("second")));
  descriptors.push_back(build_fresh(box("third")));
  // The first two share both scope and path, so they are one identity. Scopes 1,12 and 11,2 have
  // the same digits in a row, 112, and only the comma in the key keeps them apart.
  descriptors[0].scope = descriptors[1].scope = ScopeNumbers{1, 12};
  descriptors[2].scope = ScopeNumbers{11, 2};
  NodeDescriptorMap map;
  index_descriptors(std::move(descriptors), map);
  // Three descriptors make two entries, and for the shared key the later one replaces the earlier:
  // "second" is found, not "first".
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("1,12|g@0").element.name_text(), "second");
  EXPECT_EQ(map.at("11,2|g@0").element.name_text(), "third");
  drop_node_descriptor_map(map);
  EXPECT_TRUE(map.empty());
}

}  // namespace
