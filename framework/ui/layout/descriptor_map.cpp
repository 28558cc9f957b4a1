#include "framework/ui/layout/descriptor_map.h"

#include <utility>

#include <fmt/format.h>

namespace vesk_ui {

std::string descriptor_map_key(const ScopeNumbers& scope, std::string_view path) {
  return fmt::format("{},{}|{}", scope.first, scope.second, path);
}

std::string descriptor_map_key(const NodeDescriptor& descriptor) {
  return descriptor_map_key(descriptor.scope, descriptor.path);
}

void index_descriptors(std::vector<NodeDescriptor> descriptors, NodeDescriptorMap& map) {
  for (NodeDescriptor& descriptor : descriptors) {
    std::string key = descriptor_map_key(descriptor);
    map.insert_or_assign(std::move(key), std::move(descriptor));
  }
}

void drop_node_descriptor_map(NodeDescriptorMap& map) { NodeDescriptorMap dropped = std::exchange(map, {}); }

}  // namespace vesk_ui
