/*
 * Builds the parent of every node from the child lists, proves that following parents always ends
 * at a root, and then converts the nodes in document order. The table is finished before the first
 * conversion, so a hierarchy error is reported ahead of any bad reference in a node.
 */
#include "framework/assets/gltf/node_hierarchy.h"

#include <cstdint>

namespace vesk_assets::gltf {

namespace node_hierarchy_detail {

GltfError node_error(Index node, const char* reason) { return GltfError{errors::Node{node, reason}}; }

std::expected<void, GltfError> check_no_cycle(const ParentTable& parents) {
  const std::size_t count = parents.size();
  std::vector<std::uint8_t> reaches_root(count, 0);
  for (std::size_t start = 0; start < count; ++start) {
    std::size_t steps = 0;
    std::size_t current = start;
    while (parents[current] && !reaches_root[current]) {
      const std::size_t parent = *parents[current];
      // Returning to `start` catches a cycle it sits on. The step count catches one it only hangs
      // below: with parents 0 to 1, 1 to 2 and 2 to 1, the walk from 0 never meets 0 again, and is
      // stopped once `steps` reaches 3. A walk without a cycle takes at most count - 1 steps.
      if (parent == start || steps == count)
        return std::unexpected(node_error(start, "is its own ancestor (hierarchy cycle)"));
      ++steps;
      current = parent;
    }
    // The walk ended: every node on it reaches a root too.
    for (std::size_t node = start; node != current && !reaches_root[node]; node = *parents[node]) {
      reaches_root[node] = 1;
    }
    reaches_root[current] = 1;
  }
  return {};
}

}  // namespace node_hierarchy_detail

std::expected<ParentTable, GltfError> build_parent_table(const Root& root) {
  const std::size_t count = root.nodes.size();
  ParentTable parents(count);
  for (std::size_t node = 0; node < count; ++node) {
    for (const Index child : root.nodes[node].children) {
      if (child >= count) return std::unexpected(GltfError{errors::Index{"node", child, count}});
      // This also catches a child listed twice by the same node, as the second entry finds the
      // parent already set. A node listing itself has no parent yet, hence the separate test.
      if (parents[child] || child == node)
        return std::unexpected(node_hierarchy_detail::node_error(child, "has more than one parent"));
      parents[child] = node;
    }
  }
  if (auto acyclic = node_hierarchy_detail::check_no_cycle(parents); !acyclic) return std::unexpected(acyclic.error());
  return parents;
}

std::expected<std::vector<model::GltfNode>, GltfError> build_node_list(const Root& root, std::size_t light_count) {
  auto parents = build_parent_table(root);
  if (!parents) return std::unexpected(std::move(parents.error()));
  std::vector<model::GltfNode> nodes;
  nodes.reserve(root.nodes.size());
  for (std::size_t position = 0; position < root.nodes.size(); ++position) {
    auto node = convert_node(root.nodes[position], position, root, light_count, *parents);
    if (!node) return std::unexpected(std::move(node.error()));
    nodes.push_back(std::move(*node));
  }
  return nodes;
}

}  // namespace vesk_assets::gltf
