#pragma once
// The mount entry: projects an authored tree for the window host and hands it the plain tree with
// the pending mounts and region records. When the projection fails, no owner it created is left
// behind: every one that still resolves is disposed with its subtree, newest first, so that
// sibling Components under no common Component owner are covered too.
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "framework/ui/component/projection_error.h"
#include "framework/ui/component/regions.h"
#include "framework/ui/element/element.h"
#include "framework/ui/owner_arena.h"
#include "framework/ui/pending_mount.h"
#include "framework/ui/setup_context.h"

namespace vesk_ui {

struct MountInput {
  Element element;
  std::vector<PendingMount> pending_mounts;
  std::vector<RegionRecord> region_records;
};

std::expected<MountInput, ProjectionError> mount_component_tree(Element element, OwnerArena& arena,
                                                                std::optional<OwnerId> parent,
                                                                const ContextFrame& frame,
                                                                std::vector<std::uint64_t> start_path);

}  // namespace vesk_ui
