#pragma once
// Descriptors kept by identity between builds. A descriptor keeps only its signatures' hashes, so
// the key is its identity as text: the two scope numbers in decimal joined by ",", then "|" and
// the path ("1,12|g@0"); the separator keeps (1, 12) and (11, 2) apart.
#include <map>
#include <string>
#include <vector>

#include "framework/ui/layout/node_descriptor.h"

namespace vesk_ui {

using NodeDescriptorMap = std::map<std::string, NodeDescriptor>;

std::string descriptor_map_key(const ScopeNumbers& scope, std::string_view path);
std::string descriptor_map_key(const NodeDescriptor& descriptor);

// Moves every descriptor in order into the map; one stored under the same key is replaced and
// dropped.
void index_descriptors(std::vector<NodeDescriptor> descriptors, NodeDescriptorMap& map);
// Drops every key and descriptor.
void drop_node_descriptor_map(NodeDescriptorMap& map);

}  // namespace vesk_ui
