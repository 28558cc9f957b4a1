#pragma once
// Walking a list of owner ids that may have gone stale since it was made: the host keeps the owners
// of a region that still have to be disposed and takes them one at a time, skipping what is no
// longer there.
#include <cstddef>
#include <optional>
#include <span>

#include "framework/ui/owner_arena.h"
#include "framework/ui/owner_id.h"

namespace vesk_ui {

struct OwnerIdCursor {
  std::span<const std::optional<OwnerId>> ids;
  std::size_t position = 0;
};

// Advances past the next id that resolves in `arena` to an owner still in state 0 (mounting) and
// returns it; empty entries, stale ids and owners in another state are passed over. At the end of
// the list, nothing (the cursor stays at the end).
std::optional<OwnerId> next_live_owner(OwnerIdCursor& cursor, const OwnerArena& arena);

}  // namespace vesk_ui
