// The hashes an element tree keeps between frames: every change of a value changes the subtree
// value, the kept tree hash always equals the hash written out afresh, and a build that keeps the
// last build's descriptors gives what the full build gives.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/hash.h"
#include "framework/ui/layout/element_tree_hash.h"
#include "framework/ui/layout/incremental_build.h"
#include "framework/testing/alloc/count_allocations.h"
#include "framework/ui/layout/tests/descriptor_fixtures.h"

namespace kept_hash_test {
namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

constexpr LayoutConstraint kWindow{400, 400, 300, 300};

// root [ head [ title ], body [ cell, cell2 ] ], built through the builders that attach children.
Element sample_tree() {
  Element title = text("title", "hello");
  title.style.set_width(50.0F);
  Element cell = Element::with_name("cell");
  cell.style.set_width(20.0F);
  cell.style.set_min_height(10.0F);
  Element cell2 = Element::with_name("cell2");
  cell2.style.set_min_height(12.0F);
  Element head = Element::set_name(element_with_children(kids(std::move(title))), "head");
  Element body = Element::set_name(row_with_children(kids(std::move(cell), std::move(cell2))), "body");
  return Element::set_name(element_with_children(kids(std::move(head), std::move(body))), "root");
}

std::uint64_t fresh_tree_hash(const Element& root) {
  vesk::SipHash13 hasher(0, 0);
  Element::hash_into(hasher, root);
  return hasher.finish();
}

Element& cell_of(Element& root) { return root.children[1].children[0]; }

struct Mutation {
  const char* what;
  std::function<void(Element&)> apply;
  bool changes_value;  // the whole subtree value
};

const std::vector<Mutation>& mutations() {
  static const std::vector<Mutation> rows = {
      {"nothing", [](Element&) {}, false},
      {"a leaf's width in place", [](Element& r) { cell_of(r).style.set_width(21.0F); }, true},
      {"the root's padding", [](Element& r) { r.style.set_padding({1, 0, 0, 0}); }, true},
      {"a leaf's background", [](Element& r) { cell_of(r).style.set_background(ColorValue::token(ColorRole::Primary)); },
       true},
      {"a leaf's z order (outside the signatures)", [](Element& r) { cell_of(r).style.set_z_index(3); }, true},
      {"a leaf's clip", [](Element& r) { cell_of(r).style.set_clip(true); }, true},
      {"a leaf's transform", [](Element& r) { cell_of(r).style.set_prop_89(Transform2d{{3.0F, 0.0F}, {0.5F, 0.5F}, 0.0F, 1.0F}); },
       true},
      {"a child appended", [](Element& r) { r.children[1].children.push_back(Element::with_name("cell3")); }, true},
      {"a child removed", [](Element& r) { r.children[1].children.pop_back(); }, true},
      {"a child inserted first",
       [](Element& r) { r.children.insert(r.children.begin(), Element::with_name("first")); }, true},
      {"a child replaced", [](Element& r) { cell_of(r) = Element::with_name("other"); }, true},
      {"a child replaced by its own copy", [](Element& r) { cell_of(r) = cell_of(r).clone(); }, false},
      {"a child's name", [](Element& r) { cell_of(r) = Element::set_name(std::move(cell_of(r)), "renamed"); }, true},
      {"a text's content", [](Element& r) { std::get<ElementKind::Text>(r.children[0].children[0].kind.value).value = "bye"; },
       true},
      {"a text's line count",
       [](Element& r) { std::get<ElementKind::Text>(r.children[0].children[0].kind.value).max_lines = 3; }, true},
      {"the kind", [](Element& r) { r.children[1].kind = ElementKind{ElementKind::Stack{}}; }, true},
      {"the text field", [](Element& r) { cell_of(r).text.emplace("typed"); }, true},
      {"a press handler", [](Element& r) { cell_of(r).handlers_mut().press = std::make_shared<int>(1); }, true},
      {"the layout role", [](Element& r) { cell_of(r).layout_role = LayoutRole::Structural; }, true},
      {"a leaf anchored to a target",
       [](Element& r) {
         Anchor anchor;
         anchor.target = "title";
         put_entry<52>(cell_of(r).style, Boxed<Anchor>(anchor));
       },
       true},
      {"a leaf pinned to the top edge", [](Element& r) { put_entry<51>(cell_of(r).style, EdgePin{0, 1, 0, 0, 0}); }, true},
      {"a leaf pinned by code 6", [](Element& r) { put_entry<51>(cell_of(r).style, EdgePin{4, 0, 1, 0, 6}); }, true},
      {"a leaf's edge pin that does not anchor", [](Element& r) { put_entry<51>(cell_of(r).style, EdgePin{0, 0, 0, 0, 2}); },
       true},
      {"an anchored copy replacing a leaf",
       [](Element& r) {
         Element copy = cell_of(r).clone();
         put_entry<51>(copy.style, EdgePin{0, 1, 0, 0, 1});
         cell_of(r) = std::move(copy);
       },
       true},
      // The tree hash is kept for the first NaN, then asked of the second: every NaN is one value.
      {"a NaN's payload",
       [](Element& r) {
         cell_of(r).style.set_width(std::bit_cast<float>(0x7FC00001U));
         element_tree_hash(r);
         cell_of(r).style.set_width(std::bit_cast<float>(0xFFC00000U));
       },
       true},
      {"the style replaced by an equal one",
       [](Element& r) {
         Style style;
         style.set_width(20.0F);
         style.set_min_height(10.0F);
         cell_of(r).style = style;
       },
       false},
  };
  return rows;
}

TEST(KeptHashes, EveryMutationChangesTheValueAndTheKeptTreeHashFollows) {
  for (const Mutation& row : mutations()) {
    Element root = sample_tree();
    // Both hashes taken and kept before the change.
    EXPECT_EQ(element_tree_hash(root), fresh_tree_hash(root)) << row.what;
    const std::optional<std::uint64_t> before = element_subtree_value(root, SubtreeValue::Whole);
    ASSERT_TRUE(before) << row.what;
    row.apply(root);
    const std::optional<std::uint64_t> after = element_subtree_value(root, SubtreeValue::Whole);
    ASSERT_TRUE(after) << row.what;
    EXPECT_EQ(*after != *before, row.changes_value) << row.what;
    EXPECT_EQ(element_tree_hash(root), fresh_tree_hash(root)) << row.what;
    // Asked again, the kept hash still holds.
    EXPECT_EQ(element_tree_hash(root), fresh_tree_hash(root)) << row.what;
  }
}

TEST(KeptHashes, AMutatedCopyLeavesTheOriginalsHashes) {
  for (const Mutation& row : mutations()) {
    const Element original = sample_tree();
    const std::uint64_t original_hash = element_tree_hash(original);
    const std::optional<std::uint64_t> original_value = element_subtree_value(original, SubtreeValue::Whole);
    Element copy = original.clone();
    EXPECT_EQ(element_subtree_value(copy, SubtreeValue::Whole), original_value) << row.what;
    row.apply(copy);
    EXPECT_EQ(element_subtree_value(copy, SubtreeValue::Whole) != original_value, row.changes_value) << row.what;
    EXPECT_EQ(element_tree_hash(copy), fresh_tree_hash(copy)) << row.what;
    EXPECT_EQ(element_tree_hash(original), original_hash) << row.what;
    EXPECT_EQ(original_hash, fresh_tree_hash(original)) << row.what;
  }
}

void collect_anchored(const Element& element, std::vector<bool>& out) {
  const std::size_t at = out.size();
  out.push_back(element.style.is_anchored());
  for (const Element& child : element.children) {
    const std::size_t child_at = out.size();
    collect_anchored(child, out);
    if (out[child_at]) out[at] = true;
  }
}

// The anchored flag of every entry, read from the kept style hashes, is what the styles say now.
TEST(KeptHashes, TheKeptAnchoredFlagFollowsEveryMutation) {
  for (const Mutation& row : mutations()) {
    Element root = sample_tree();
    std::vector<SubtreeEntry> entries;
    element_subtree_entries(root, entries);
    row.apply(root);
    element_subtree_entries(root, entries);
    std::vector<bool> expected;
    collect_anchored(root, expected);
    ASSERT_EQ(entries.size(), expected.size()) << row.what;
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].anchored, expected[i]) << row.what << " " << i;
  }
}

TEST(KeptHashes, PartsNoValueStandsForLeaveTheWholeValueAbsent) {
  Element root = sample_tree();
  cell_of(root).class_bindings_mut() = std::make_unique<ClassBindings>();
  EXPECT_FALSE(element_subtree_value(root, SubtreeValue::Whole));
  // The tree hash reads none of them: it is still kept.
  EXPECT_TRUE(element_subtree_value(root, SubtreeValue::Tree));
  EXPECT_EQ(element_tree_hash(root), fresh_tree_hash(root));
}

void expect_same_entries(const std::vector<SubtreeEntry>& got, const std::vector<SubtreeEntry>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].value, want[i].value) << what << " " << i;
    EXPECT_EQ(got[i].size, want[i].size) << what << " " << i;
    EXPECT_EQ(got[i].valued, want[i].valued) << what << " " << i;
    EXPECT_EQ(got[i].anchored, want[i].anchored) << what << " " << i;
  }
}

// Valued against an earlier tree, a tree gets the entries the plain walk gives; it loses only the
// children of pairs found equal, and the copies brought back make it equal to what was given.
TEST(KeptHashes, ReleasingWhatTheMatchSkipsKeepsTheEntriesAndCanBeUndone) {
  const Element earlier = sample_tree();
  std::vector<SubtreeEntry> earlier_entries;
  element_subtree_entries(earlier, earlier_entries);
  for (const Mutation& row : mutations()) {
    Element given = sample_tree();
    row.apply(given);
    std::vector<SubtreeEntry> want;
    element_subtree_entries(given, want);
    std::vector<SubtreeEntry> got;
    std::vector<ReleasedChildren> released;
    const std::optional<std::uint64_t> value = element_subtree_entries_releasing(given, earlier_entries, got, released);
    ASSERT_TRUE(value) << row.what;
    EXPECT_EQ(*value, want.front().value) << row.what;
    expect_same_entries(got, want, row.what);
    if (!row.changes_value) {
      ASSERT_EQ(released.size(), 1u) << row.what;
      EXPECT_EQ(released.front().element, &given) << row.what;
      EXPECT_TRUE(given.children.empty()) << row.what;
    }
    for (const ReleasedChildren& entry : released) EXPECT_TRUE(entry.element->children.empty()) << row.what;
    restore_released_children(released, earlier, earlier_entries);
    std::vector<SubtreeEntry> restored;
    element_subtree_entries(given, restored);
    expect_same_entries(restored, want, row.what);
  }
  // A leaf changed: the unchanged head is released, the changed body is kept whole.
  Element given = sample_tree();
  cell_of(given).style.set_width(21.0F);
  std::vector<SubtreeEntry> got;
  std::vector<ReleasedChildren> released;
  element_subtree_entries_releasing(given, earlier_entries, got, released);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released.front().element, &given.children[0]);
  EXPECT_EQ(released.front().earlier_at, 1u);
  EXPECT_EQ(given.children[1].children.size(), 2u);
}

// What a caller sees of a build: every node's key and rectangle, and the stats.
struct Seen {
  std::vector<std::string> nodes;
  LayoutPassStats stats;
  bool operator==(const Seen&) const = default;
};

void collect(const LayoutNode& node, std::vector<std::string>& out) {
  out.push_back(std::string(text_of(node.key)) + " " + std::to_string(node.x0) + "," + std::to_string(node.y0) + "," +
                std::to_string(node.x1) + "," + std::to_string(node.y1) + " lines " +
                std::to_string(node.lines.size()));
  for (const LayoutNode& child : node.children) collect(child, out);
}

Seen seen(const SurfaceLayout& layout) {
  Seen out;
  for (const LayoutNode& root : layout.roots) collect(root, out.nodes);
  out.stats = *layout.stats;
  return out;
}

// Two builds of the same sequence, the second state made to forget its last root and its
// descriptors' sources before the next build so that it projects and matches the whole tree: the
// outcomes are the same.
TEST(KeptHashes, KeepingTheLastBuildGivesWhatTheFullBuildGives) {
  for (const Mutation& row : mutations()) {
    SurfaceLayoutState kept;
    SurfaceLayoutState full;
    build_surface_layout(kept, sample_tree(), kWindow, 1);
    build_surface_layout(full, sample_tree(), kWindow, 1);
    for (std::uint64_t generation = 2; generation <= 3; ++generation) {
      Element next = sample_tree();
      row.apply(next);
      Element same = next.clone();
      full.kept_root.reset();
      for (NodeDescriptor& descriptor : full.descriptors) vesk_ui::testing::forget_sources(descriptor);
      const Seen by_full = seen(build_surface_layout(full, std::move(same), kWindow, generation));
      const bool may_keep = kept.kept_root.has_value();
      const Seen by_kept = seen(build_surface_layout(kept, std::move(next), kWindow, generation));
      EXPECT_TRUE(may_keep) << row.what;
      EXPECT_EQ(by_kept, by_full) << row.what << " generation " << generation;
      EXPECT_EQ(kept.stats, full.stats) << row.what;
      EXPECT_EQ(kept.graph_shape, full.graph_shape) << row.what;
    }
  }
}

// The root a state keeps is equal in value to the tree last given at every element, whether the
// build kept the last one's parts or took the given ones: changed, changed back, and unchanged.
TEST(KeptHashes, TheKeptRootIsEqualToTheTreeLastGiven) {
  for (const Mutation& row : mutations()) {
    SurfaceLayoutState state;
    build_surface_layout(state, sample_tree(), kWindow, 1);
    for (std::uint64_t generation = 2; generation <= 5; ++generation) {
      Element next = sample_tree();
      if (generation % 2 == 0) row.apply(next);
      std::vector<SubtreeEntry> given;
      element_subtree_entries(next, given);
      build_surface_layout(state, std::move(next), kWindow, generation);
      ASSERT_TRUE(state.kept_root) << row.what;
      std::vector<SubtreeEntry> kept;
      element_subtree_entries(state.kept_root->root, kept);
      ASSERT_EQ(kept.size(), given.size()) << row.what << " generation " << generation;
      for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].value, given[i].value) << row.what << " generation " << generation << " element " << i;
        EXPECT_EQ(kept[i].size, given[i].size) << row.what << " generation " << generation << " element " << i;
        EXPECT_EQ(state.kept_root->entries[i].value, given[i].value) << row.what << " generation " << generation;
      }
      EXPECT_EQ(state.kept_root->value, given.front().value) << row.what;
    }
  }
}

// Every laid node's key, rectangle, lines, kind and the style values a reader shows (the style
// signatures' entries by value, the clip, z order and transform): what a stale node would differ in.
void collect_shown(const LayoutNode& node, std::vector<std::string>& out) {
  Element styled(node.kind);
  styled.style = node.style;
  const KeptStyleHashes& hashes = kept_style_hashes(styled);
  const Transform2d transform = node.style.read<89>();
  std::string line = std::string(text_of(node.key)) + " " + std::to_string(node.x0) + "," + std::to_string(node.y0) +
                     "," + std::to_string(node.x1) + "," + std::to_string(node.y1) + " kind " +
                     std::to_string(node.kind.value.index()) + " style " + std::to_string(hashes.layout) + " " +
                     std::to_string(hashes.looks) + " " + std::to_string(hashes.clip) + " z " +
                     std::to_string(node.style.read<53>()) + " t " + std::to_string(transform.translate[0]);
  for (const std::string& text : node.lines) line += " | " + text;
  out.push_back(std::move(line));
  for (const LayoutNode& child : node.children) collect_shown(child, out);
}

std::vector<std::string> shown(const SurfaceLayout& layout) {
  std::vector<std::string> out;
  for (const LayoutNode& root : layout.roots) collect_shown(root, out);
  return out;
}

// The roots a build hands out are shared with the state and handed out again by a build that
// keeps the last one, or copied over in place once nobody holds them: whichever way, each build
// hands out what a state that forgets its last root, sources and roots before every build does,
// and roots a caller still holds never change.
TEST(KeptHashes, HandedOutRootsAreNeverStale) {
  for (const Mutation& row : mutations()) {
    const auto mutated = [&] {
      Element root = sample_tree();
      row.apply(root);
      return root;
    };
    SurfaceLayoutState full;
    std::uint64_t full_generation = 0;
    const auto built_in_full = [&](Element root) {
      full.kept_root.reset();
      full.laid = LaidRoots();
      for (NodeDescriptor& descriptor : full.descriptors) vesk_ui::testing::forget_sources(descriptor);
      return shown(build_surface_layout(full, std::move(root), kWindow, ++full_generation));
    };
    SurfaceLayoutState state;
    std::vector<std::string> first_seen;
    {
      const SurfaceLayout first = build_surface_layout(state, sample_tree(), kWindow, 1);
      first_seen = shown(first);
      EXPECT_EQ(first_seen, built_in_full(sample_tree())) << row.what;
      const SurfaceLayout again = build_surface_layout(state, sample_tree(), kWindow, 2);
      EXPECT_TRUE(again.roots.shares_nodes_with(first.roots)) << row.what;
      EXPECT_EQ(shown(again), built_in_full(sample_tree())) << row.what;
      // Changed while the last roots are held.
      const SurfaceLayout changed = build_surface_layout(state, mutated(), kWindow, 3);
      EXPECT_EQ(shown(changed), built_in_full(mutated())) << row.what;
      EXPECT_EQ(shown(first), first_seen) << row.what;
      EXPECT_EQ(changed.roots.shares_nodes_with(first.roots), !row.changes_value) << row.what;
      // Then the same again: shared where the values are equal (no handler or style list made
      // afresh) and no overlay is placed anew, as every build places one.
      Element same = mutated();
      std::vector<SubtreeEntry> before;
      std::vector<SubtreeEntry> now;
      element_subtree_entries(state.kept_root->root, before);
      element_subtree_entries(same, now);
      const bool equal = before.front().value == now.front().value && !now.front().anchored;
      const SurfaceLayout changed_again = build_surface_layout(state, std::move(same), kWindow, 4);
      EXPECT_EQ(shown(changed_again), built_in_full(mutated())) << row.what;
      EXPECT_EQ(changed_again.roots.shares_nodes_with(changed.roots), equal) << row.what;
    }
    // Changed back with no other holder: copied over the roots handed out last, in place.
    const SurfaceLayout back = build_surface_layout(state, sample_tree(), kWindow, 5);
    EXPECT_EQ(shown(back), first_seen) << row.what;
    EXPECT_EQ(shown(back), built_in_full(sample_tree())) << row.what;
    // Taken by a caller that changes them: the state lets go, and the next build copies afresh.
    SurfaceLayout taken = build_surface_layout(state, sample_tree(), kWindow, 6);
    std::vector<LayoutNode> own = take_laid_roots(state, taken);
    ASSERT_FALSE(own.empty()) << row.what;
    own.front().offset_subtree(5.0F, 5.0F);
    const SurfaceLayout after_take = build_surface_layout(state, sample_tree(), kWindow, 7);
    EXPECT_EQ(shown(after_take), first_seen) << row.what;
    EXPECT_EQ(after_take.stats->relaid, 0u) << row.what;
  }
}

// A tree equal to the kept one but for a part no value stands for is projected whole, the parts
// equal to the kept ones included, and lays out as a fresh state lays it out; the next tree with
// values builds from it as from any.
TEST(KeptHashes, ATreeWithAnUnvaluedPartIsBuiltWhole) {
  const auto unvalued = [] {
    Element root = sample_tree();
    cell_of(root).class_bindings_mut() = std::make_unique<ClassBindings>();
    return root;
  };
  SurfaceLayoutState state;
  build_surface_layout(state, sample_tree(), kWindow, 1);
  const SurfaceLayout built = build_surface_layout(state, unvalued(), kWindow, 2);
  SurfaceLayoutState fresh;
  EXPECT_EQ(seen(built).nodes, seen(build_surface_layout(fresh, unvalued(), kWindow, 1)).nodes);
  EXPECT_FALSE(state.kept_root);
  const SurfaceLayout after = build_surface_layout(state, sample_tree(), kWindow, 3);
  SurfaceLayoutState fresh_after;
  EXPECT_EQ(seen(after).nodes, seen(build_surface_layout(fresh_after, sample_tree(), kWindow, 1)).nodes);
}

void append_shape(const NodeDescriptor& descriptor, std::vector<std::uint32_t>& out) {
  out.push_back(static_cast<std::uint32_t>(descriptor.children.size()));
  for (const NodeDescriptor& child : descriptor.children) append_shape(child, out);
}

// Roots nobody holds are copied over in place down the paths that changed, and a walk looking for
// changes skips the subtrees found settled: through every pair of mutations, each applied after the
// other, undone and applied again, with the roots held across one build, each build hands out and
// counts what a state that forgets everything it keeps does, and the graph's shape is the
// descriptors' own.
TEST(KeptHashes, RootsCopiedOverInPlaceFollowEveryChangeInTurn) {
  const Mutation nothing{"nothing", [](Element&) {}, false};
  // A structural element is refused by any layout of it, fresh or retained: the row is met only
  // where no layout reaches the element, which a change next to it would.
  const auto laid_out_anywhere = [](const Mutation& row) { return std::string_view(row.what) != "the layout role"; };
  for (const Mutation& first : mutations()) {
    for (const Mutation& second : mutations()) {
      if (!laid_out_anywhere(first) || !laid_out_anywhere(second)) continue;
      const std::string pair = std::string(first.what) + " then " + second.what;
      const std::vector<const Mutation*> turns{&first, &second, &first, &nothing, &second};
      SurfaceLayoutState state;
      SurfaceLayoutState full;
      std::optional<SurfaceLayout> held;
      for (std::size_t turn = 0; turn < turns.size(); ++turn) {
        const auto tree = [&] {
          Element root = sample_tree();
          turns[turn]->apply(root);
          return root;
        };
        const std::uint64_t generation = turn + 1;
        full.kept_root.reset();
        full.laid = LaidRoots();
        for (NodeDescriptor& descriptor : full.descriptors) vesk_ui::testing::forget_sources(descriptor);
        const SurfaceLayout expected = build_surface_layout(full, tree(), kWindow, generation);
        SurfaceLayout built = build_surface_layout(state, tree(), kWindow, generation);
        EXPECT_EQ(shown(built), shown(expected)) << pair << " turn " << turn;
        EXPECT_EQ(*built.stats, *expected.stats) << pair << " turn " << turn;
        std::vector<std::uint32_t> shape{static_cast<std::uint32_t>(state.descriptors.size())};
        for (const NodeDescriptor& descriptor : state.descriptors) append_shape(descriptor, shape);
        EXPECT_EQ(state.graph_shape, shape) << pair << " turn " << turn;
        EXPECT_EQ(state.graph.dependents, full.graph.dependents) << pair << " turn " << turn;
        if (turn == 2) {
          held = std::move(built);
        } else if (turn == 3) {
          held.reset();
        }
      }
    }
  }
}

// A build that runs out of memory at any allocation, with the last roots held by nobody, leaves a
// state whose next build of the same tree hands out what a fresh state lays out: neither the
// stored nodes nor the roots kept to copy over are left half written.
TEST(KeptHashes, ABuildThatRunsOutOfMemoryLeavesTheNextOneWhole) {
  // A container whose own fields take an allocation to copy over the last ones (a longer string),
  // around a text: both change.
  const auto tree = [](const char* words, const char* action) {
    Element form = Element::set_name(element_with_children(kids(text("line", words), Element::with_name("cell"))), "form");
    form.kind = ElementKind{ElementKind::Form{.action = action}};
    return Element::set_name(element_with_children(kids(std::move(form))), "root");
  };
  const char* const before = "https://example.invalid/short";
  const char* const after = "https://example.invalid/an/action/longer/than/the/one/before";
  SurfaceLayoutState fresh;
  const std::vector<std::string> expected = shown(build_surface_layout(fresh, tree("bye", after), kWindow, 1));
  for (std::uint64_t succeeding = 0;; ++succeeding) {
    SurfaceLayoutState state;
    build_surface_layout(state, tree("hello", before), kWindow, 1);
    Element given = tree("bye", after);
    bool failed = false;
    {
      const vesk_testing::FailAllocation failing(succeeding);
      try {
        build_surface_layout(state, std::move(given), kWindow, 2);
      } catch (const std::bad_alloc&) {
      }
      failed = failing.failed();
    }
    EXPECT_EQ(shown(build_surface_layout(state, tree("bye", after), kWindow, 3)), expected) << "allocation " << succeeding;
    if (!failed) break;
  }
}

TEST(KeptHashes, AnEqualTreeUnderOtherInputsIsBuiltAgain) {
  SurfaceLayoutState state;
  build_surface_layout(state, sample_tree(), kWindow, 1);
  EXPECT_EQ(build_surface_layout(state, sample_tree(), kWindow, 2).stats->relaid, 0u);
  state.force_relayout = true;
  const SurfaceLayout forced = build_surface_layout(state, sample_tree(), kWindow, 3);
  EXPECT_EQ(forced.stats->relaid, forced.stats->nodes);
  const LayoutConstraint narrower{300, 300, 300, 300};
  const SurfaceLayout narrow = build_surface_layout(state, sample_tree(), narrower, 4);
  EXPECT_GT(narrow.stats->relaid, 0u);
  SurfaceLayoutState fresh;
  EXPECT_EQ(seen(narrow).nodes, seen(build_surface_layout(fresh, sample_tree(), narrower, 1)).nodes);
}

void collect_elements(const Element& element, std::vector<const Element*>& out) {
  out.push_back(&element);
  for (const Element& child : element.children) collect_elements(child, out);
}

// The walk that gives every element its entry (leaves valued in their parent's loop) agrees with
// the value of each element's subtree taken on its own, after every mutation and with a part no
// value stands for at a leaf.
TEST(KeptHashes, EveryEntryIsTheValueOfItsSubtreeTakenAlone) {
  std::vector<Mutation> rows = mutations();
  rows.push_back({"a leaf with class bindings",
                  [](Element& r) { cell_of(r).class_bindings_mut() = std::make_unique<ClassBindings>(); }, true});
  for (const Mutation& row : rows) {
    Element root = sample_tree();
    row.apply(root);
    std::vector<SubtreeEntry> entries;
    const std::optional<std::uint64_t> value = element_subtree_entries(root, entries);
    EXPECT_EQ(value, element_subtree_value(root, SubtreeValue::Whole)) << row.what;
    std::vector<const Element*> elements;
    collect_elements(root, elements);
    ASSERT_EQ(entries.size(), elements.size()) << row.what;
    std::vector<bool> anchored;
    collect_anchored(root, anchored);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::optional<std::uint64_t> alone = element_subtree_value(*elements[i], SubtreeValue::Whole);
      EXPECT_EQ(entries[i].valued, alone.has_value()) << row.what << " " << i;
      if (alone) {
        EXPECT_EQ(entries[i].value, *alone) << row.what << " " << i;
      }
      EXPECT_EQ(entries[i].anchored, anchored[i]) << row.what << " " << i;
      std::vector<const Element*> below;
      collect_elements(*elements[i], below);
      EXPECT_EQ(entries[i].size, below.size()) << row.what << " " << i;
    }
  }
}

// An element that never made its record of rare parts is valued as one whose record is empty,
// and each of its own small fields still changes the value.
TEST(KeptHashes, AnElementWithoutRarePartsIsValuedAsOneWithAnEmptyRecord) {
  struct Field {
    const char* what;
    std::function<void(Element&)> apply;
  };
  const std::vector<Field> fields = {
      {"nothing", [](Element&) {}},
      {"the scope", [](Element& e) { e.scope = ScopePair{1, 2, 3}; }},
      {"the text field", [](Element& e) { e.text.emplace("typed"); }},
      {"an empty text field", [](Element& e) { e.text.emplace(""); }},
      {"the order", [](Element& e) { e.order = 4; }},
      {"the order 0", [](Element& e) { e.order = 0; }},
      {"an interaction byte", [](Element& e) { e.interaction[2] = 7; }},
      {"the wrapper flag", [](Element& e) { e.wrapper_flag = !e.wrapper_flag; }},
      {"the slot marker", [](Element& e) { e.slot_marker = true; }},
      {"the binding kind", [](Element& e) { e.binding_kind = BindingKind::Reactive; }},
      {"the layout role", [](Element& e) { e.layout_role = LayoutRole::Structural; }},
      {"the slot origin's flag", [](Element& e) { e.slot_origin.flag = 1; }},
      {"the slot origin's slot", [](Element& e) { e.slot_origin.slot = 5; }},
  };
  const auto value_of = [](const Field& field, bool with_record) {
    Element element = Element::with_name("cell");
    element.style.set_width(20.0F);
    field.apply(element);
    if (with_record) element.handlers_mut();
    EXPECT_EQ(element.extras_if_any() != nullptr, with_record) << field.what;
    return element_subtree_value(element, SubtreeValue::Whole);
  };
  const std::optional<std::uint64_t> base = value_of(fields.front(), false);
  ASSERT_TRUE(base);
  for (const Field& field : fields) {
    const std::optional<std::uint64_t> plain = value_of(field, false);
    ASSERT_TRUE(plain) << field.what;
    EXPECT_EQ(plain, value_of(field, true)) << field.what;
    EXPECT_EQ(*plain != *base, &field != &fields.front()) << field.what;
  }
}

}  // namespace
}  // namespace kept_hash_test
