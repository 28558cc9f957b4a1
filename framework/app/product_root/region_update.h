#pragma once
// The region update: once per UI update of a product root, every queued region re-runs its
// factory under a fresh scope, its new output is committed through the region mount into the
// mounted tree, and what the old output owned is reconciled. When every child of the old and the
// new output carries an "@key:" key, children with the same key keep their identity: the old child
// stays (with its Owners and hosted applications), the new one is dropped.
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "framework/app/product_root/product_root.h"
#include "framework/text/fonts/font_stack.h"

namespace vesk_app {

// Orders Owner ids for the sets the reconciliation builds.
struct OwnerIdLess {
  bool operator()(const vesk_ui::OwnerId& a, const vesk_ui::OwnerId& b) const {
    return std::pair(a.id, a.generation) < std::pair(b.id, b.generation);
  }
};
using OwnerSet = std::set<vesk_ui::OwnerId, OwnerIdLess>;

// No result: a refused commit is reported once and the region keeps its previous output.
void update_regions(const vesk_text::FontStack& text_context, ProductRoot& root);
// The region update with the text context built from the root's fonts and environment.
void update_root_regions(ProductRoot& root);

// Depth first: the Owner of every element whose Owner hangs directly under `parent`, once each.
void collect_runtime_owners(const vesk_ui::Element& element, const vesk_ui::OwnerArena& arena,
                            vesk_ui::OwnerId parent, std::vector<vesk_ui::OwnerId>& owners);
// Every Owner of the given Owners' subtrees.
OwnerSet gather_owner_descendants(const vesk_ui::OwnerArena& arena, const std::vector<vesk_ui::OwnerId>& owners);
// The entries whose Owner is in the set, then the rest; `entries` is left empty.
std::pair<std::vector<RuntimeViewEntry>, std::vector<RuntimeViewEntry>> partition_hosted_by_owner(
    std::vector<RuntimeViewEntry>& entries, const OwnerSet& owners);

// After a commit: the shared theme handle into the tree when it changed, the remembered focus
// kept only while the tree still names it, and a presentation request for the root.
void run_post_commit_refreshes(ProductRoot& root);

}  // namespace vesk_app
