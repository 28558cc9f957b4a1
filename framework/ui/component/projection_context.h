#pragma once
// The state of one projection, owned by the mount entry: what the projection leaves for the host
// (pending mounts, region records), the owners it created (disposed when the projection fails),
// the path of child indices to the element being projected, and the arena owners go into.
#include <cstdint>
#include <vector>

#include "framework/ui/component/regions.h"
#include "framework/ui/owner_arena.h"
#include "framework/ui/owner_id.h"
#include "framework/ui/pending_mount.h"

namespace vesk_ui {

struct ProjectionContext {
  explicit ProjectionContext(OwnerArena& owner_arena, std::vector<std::uint64_t> start_path = {})
      : path(std::move(start_path)), arena(owner_arena) {}

  // One per Component expanded, in expansion order.
  std::vector<PendingMount> pending_mounts;
  // One per region element met.
  std::vector<RegionRecord> region_records;
  // In creation order.
  std::vector<OwnerId> created_owners;
  std::vector<std::uint64_t> path;
  OwnerArena& arena;
};

}  // namespace vesk_ui
