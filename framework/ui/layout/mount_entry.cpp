#include "framework/ui/layout/mount_entry.h"

#include <utility>

#include "framework/ui/component/projection_context.h"
#include "framework/ui/layout/projection.h"
#include "framework/ui/owner_lifecycle.h"

namespace vesk_ui {

std::expected<MountInput, ProjectionError> mount_component_tree(Element element, OwnerArena& arena,
                                                                std::optional<OwnerId> parent,
                                                                const ContextFrame& frame,
                                                                std::vector<std::uint64_t> start_path) {
  ProjectionContext context(arena, std::move(start_path));
  std::expected<Element, ProjectionError> projected =
      project_component_tree(context, std::move(element), parent, frame);
  if (!projected) {
    // Disposing only the first created owner's subtree would leave a sibling Component's owner
    // behind; newest first disposes children before the owners they hang under.
    for (auto id = context.created_owners.rbegin(); id != context.created_owners.rend(); ++id) {
      if (arena.lookup(*id)) (void)dispose_owner_subtree(arena, *id);
    }
    return std::unexpected(std::move(projected.error()));
  }
  return MountInput{std::move(*projected), std::move(context.pending_mounts), std::move(context.region_records)};
}

}  // namespace vesk_ui
