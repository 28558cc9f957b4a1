#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/ui/layout/surface_layout.h"

namespace vesk_ui {

// Visits each child laid in flow with the laid node that stands for it (null when none does): the
// laid node holding its key as often before it as the child's earlier siblings in flow do. Sibling
// names need not be unique (unnamed boxes all share the empty key), and the first laid node with
// the key would hand every such sibling the first one's node, so whatever is then done to a later
// sibling's node would land on the first one. While the two lists line up key for key, as they do
// unless cover children were sorted among them or an order moved a child, that node is the one at
// the same place. `key_of` gives a child's key, or null for a child not laid in flow: such a child
// is neither visited nor counted.
template <class Child, class Laid, class KeyOf, class Visit>
void for_each_laid_match(std::span<Child> children, std::span<Laid> laid, KeyOf key_of, Visit visit) {
  std::size_t place = 0;
  std::size_t i = 0;
  for (; i < children.size(); ++i) {
    const SharedText* key = key_of(children[i]);
    if (!key) continue;
    if (place >= laid.size() || !layout_keys_match(laid[place].key, *key)) break;
    visit(children[i], &laid[place++]);
  }
  if (i == children.size()) return;

  // Once the lists part, each key's laid nodes are looked up by occurrence; an index keeps a long
  // list of children that no longer line up from costing a scan of both lists per child.
  std::unordered_map<std::string_view, std::vector<Laid*>> laid_by_key;
  for (Laid& node : laid) laid_by_key[text_of(node.key)].push_back(&node);
  std::unordered_map<std::string_view, std::size_t> seen;
  for (std::size_t j = 0; j < i; ++j) {
    if (const SharedText* key = key_of(children[j])) ++seen[text_of(*key)];
  }
  for (; i < children.size(); ++i) {
    const SharedText* key = key_of(children[i]);
    if (!key) continue;
    const std::string_view text = text_of(*key);
    const std::size_t earlier = seen[text]++;
    Laid* match = nullptr;
    if (auto found = laid_by_key.find(text); found != laid_by_key.end() && earlier < found->second.size()) {
      match = found->second[earlier];
    }
    visit(children[i], match);
  }
}

}  // namespace vesk_ui
