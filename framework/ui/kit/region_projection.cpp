#include "framework/ui/kit/region_projection.h"

#include <utility>
#include <vector>

#include "framework/ui/owner_lifecycle.h"

namespace vesk_ui::kit {

std::expected<MountInput, ProjectionError> project_region(Element root, std::span<const std::uint64_t> owner_path,
                                                          const RegionProjectionInputs& inputs) {
  std::expected<MountInput, ProjectionError> projected =
      mount_component_tree(std::move(root), inputs.arena, inputs.parent, inputs.frame,
                           std::vector<std::uint64_t>(owner_path.begin(), owner_path.end()));
  // An owner that no longer resolves was already disposed with an ancestor: nothing is left to do.
  if (projected && inputs.replaced && inputs.arena.lookup(*inputs.replaced)) {
    (void)dispose_owner_subtree(inputs.arena, *inputs.replaced);
  }
  return projected;
}

}  // namespace vesk_ui::kit
