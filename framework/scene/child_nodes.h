#pragma once
// The step that gathers a node's children while a model is turned into a document: children are
// kept while the model knows them, and the first unknown index ends the gathering with an error
// the conversion turns into its own failure.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vesk_scene::document {

template <class Context>
struct UnknownChildNode {
  std::string node_name;
  Context context;
  std::uint64_t index = 0;
};

// The indices of `children` up to the first one `known` lacks. At that one, `error` is replaced by
// its record (a copy of `node_name`, `context`, the index).
template <class Context>
std::vector<std::uint64_t> collect_child_nodes(std::span<const std::uint64_t> children,
                                               const std::unordered_set<std::uint64_t>& known,
                                               std::string_view node_name, const Context& context,
                                               std::optional<UnknownChildNode<Context>>& error) {
  std::vector<std::uint64_t> collected;
  collected.reserve(children.size());
  for (const std::uint64_t index : children) {
    if (!known.contains(index)) {
      error = UnknownChildNode<Context>{std::string(node_name), context, index};
      break;
    }
    collected.push_back(index);
  }
  return collected;
}

}  // namespace vesk_scene::document
