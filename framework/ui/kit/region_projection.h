#pragma once
// The kit's projection of a region's content: the component projection of the mount entry, run on
// a copy of the caller's owner path; when it succeeds, the owner subtree the content replaces is
// disposed, so the old content's Components go exactly when the new ones are in place. A failed
// projection leaves the old content alone, and the caller keeps showing it.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "framework/ui/component/projection_error.h"
#include "framework/ui/element/element.h"
#include "framework/ui/layout/mount_entry.h"
#include "framework/ui/owner_arena.h"
#include "framework/ui/setup_context.h"

namespace vesk_ui::kit {

struct RegionProjectionInputs {
  OwnerArena& arena;
  std::optional<OwnerId> parent;
  const ContextFrame& frame;
  // The owner of the content being replaced; none for a first projection.
  std::optional<OwnerId> replaced;
};

std::expected<MountInput, ProjectionError> project_region(Element root, std::span<const std::uint64_t> owner_path,
                                                          const RegionProjectionInputs& inputs);

}  // namespace vesk_ui::kit
