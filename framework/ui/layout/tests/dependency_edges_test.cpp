#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "framework/ui/layout/surface_layout.h"

namespace {

using namespace vesk_ui;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// A descriptor tree of the given child counts in pre-order: {2, 1, 0, 0} is a root with two
// children, the first of which has one child.
NodeDescriptor shaped(const std::vector<std::size_t>& counts, std::size_t& at) {
  NodeDescriptor descriptor;
  const std::size_t count = counts[at++];
  descriptor.children.reserve(count);
  for (std::size_t i = 0; i < count; ++i) descriptor.children.push_back(shaped(counts, at));
  return descriptor;
}

NodeDescriptor shaped(const std::vector<std::size_t>& counts) {
  std::size_t at = 0;
  return shaped(counts, at);
}

// What numbering the subtree edge by edge gives: pre-order ids, each parent's edge to a child
// added once the child's own subtree is in, refusals left out.
std::uint64_t edge_by_edge(LayoutDependencyGraph& graph, std::uint64_t& next_id, const NodeDescriptor& descriptor) {
  const std::uint64_t id = next_id;
  if (next_id != kMax) ++next_id;
  for (const NodeDescriptor& child : descriptor.children) {
    const std::uint64_t child_id = edge_by_edge(graph, next_id, child);
    (void)add_dependency_edge(graph, id, child_id);
  }
  return id;
}

TEST(DependencyEdges, NumberingATreeEqualsAddingItsEdgesOneByOne) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> before;  // edges already in the graph
    std::uint64_t next_id;
    std::vector<std::size_t> shape;
  };
  const std::vector<Case> cases{
      {"a lone root", {}, 1, {0}},
      {"a fresh graph", {}, 1, {3, 2, 0, 0, 0, 1, 0}},
      {"after an earlier root", {{1, 2}, {1, 3}}, 4, {2, 1, 0, 0}},
      {"ids the graph already holds", {{5, 6}}, 3, {2, 1, 0, 0}},
      {"an edge that would close a cycle", {{2, 1}}, 1, {1, 0}},
      {"ids that saturate", {}, kMax - 2, {3, 0, 1, 0, 0}},
      {"from id 0", {}, 0, {2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NodeDescriptor root = shaped(c.shape);
    LayoutDependencyGraph expected;
    LayoutDependencyGraph numbered;
    for (const auto& [parent, child] : c.before) {
      ASSERT_TRUE(add_dependency_edge(expected, parent, child));
      ASSERT_TRUE(add_dependency_edge(numbered, parent, child));
    }
    std::uint64_t expected_next = c.next_id;
    std::uint64_t numbered_next = c.next_id;
    const std::uint64_t expected_id = edge_by_edge(expected, expected_next, root);
    const std::uint64_t numbered_id = add_dependency_edges(numbered, numbered_next, root);
    EXPECT_EQ(numbered_id, expected_id);
    EXPECT_EQ(numbered_next, expected_next);
    EXPECT_EQ(numbered.dependents, expected.dependents);
    EXPECT_EQ(numbered.dependencies, expected.dependencies);
  }
}

// A build passes the count it already took of each root; the numbering must be the one the
// counting overload makes, the saturation check included.
TEST(DependencyEdges, AGivenCountNumbersAsCountingDoes) {
  struct Case {
    const char* name;
    std::uint64_t next_id;
    std::vector<std::size_t> shape;
  };
  const std::vector<Case> cases{
      {"a fresh graph", 1, {3, 2, 0, 0, 0, 1, 0}},
      {"ids that saturate", kMax - 2, {3, 0, 1, 0, 0}},
      {"ids that just fit", kMax - 6, {3, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NodeDescriptor root = shaped(c.shape);
    LayoutDependencyGraph counted;
    LayoutDependencyGraph given;
    std::uint64_t counted_next = c.next_id;
    std::uint64_t given_next = c.next_id;
    const std::uint64_t counted_id = add_dependency_edges(counted, counted_next, root);
    const std::uint64_t given_id = add_dependency_edges(given, given_next, root, count_descriptor_nodes(root));
    EXPECT_EQ(given_id, counted_id);
    EXPECT_EQ(given_next, counted_next);
    EXPECT_EQ(given.dependents, counted.dependents);
    EXPECT_EQ(given.dependencies, counted.dependencies);
  }
}

}  // namespace
