#pragma once

#include <cstddef>
#include <span>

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
  bool aligned = true;
  std::size_t place = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const SharedText* key = key_of(children[i]);
    if (!key) continue;
    const std::size_t at = place++;
    if (aligned && at < laid.size() && layout_keys_match(laid[at].key, *key)) {
      visit(children[i], &laid[at]);
      continue;
    }
    aligned = false;
    std::size_t earlier = 0;
    for (std::size_t j = 0; j < i; ++j) {
      const SharedText* other = key_of(children[j]);
      if (other && layout_keys_match(*other, *key)) ++earlier;
    }
    Laid* match = nullptr;
    for (Laid& node : laid) {
      if (!layout_keys_match(node.key, *key)) continue;
      if (earlier == 0) {
        match = &node;
        break;
      }
      --earlier;
    }
    visit(children[i], match);
  }
}

}  // namespace vesk_ui
