/*
 * Takes a mounted UI down in a fixed order. The hooks go first, while the element tree they belong
 * to still exists, and the Owners go only after the tree and its regions.
 */
#include "framework/app/product_root/root_shutdown.h"

#include <utility>

#include "framework/ui/owner_lifecycle.h"

namespace vesk_app {

std::vector<std::string> shutdown_product_root(ProductRoot& root) {
  UiHostState& host = root.ui_host;
  if (host.root_element) vesk_ui::release_element_hooks(*host.root_element);
  UiHost::set_root_element(host, std::nullopt);
  root.mounted = false;
  root.mounted_owner.reset();

  for (RegionOutput& region : root.region_outputs) {
    if (region.region) region.region->dirty = false;
  }
  std::vector<RegionOutput> regions = std::exchange(root.region_outputs, {});
  regions.clear();

  // The list leaves the root before the first disposal, so a second call finds nothing to dispose;
  // Owners registered as A, B, C go as C, B, A.
  std::vector<vesk_ui::OwnerId> registered = std::exchange(root.registered_owners, {});
  for (auto id = registered.rbegin(); id != registered.rend(); ++id) {
    (void)vesk_ui::dispose_owner_subtree(root.owner_arena, *id);
  }
  if (root.extra_owner) (void)vesk_ui::dispose_owner_subtree(root.owner_arena, *std::exchange(root.extra_owner, {}));

  const std::vector<std::string> dropped = root.region_queue->drain_pending();
  host.frame = UiFrameState{};
  return std::exchange(root.collected_strings, {});
}

}  // namespace vesk_app
