/*
 * Filters a list of owner ids on demand.
 */
#include "framework/ui/owner_cursor.h"

namespace vesk_ui {

std::optional<OwnerId> next_live_owner(OwnerIdCursor& cursor, const OwnerArena& arena) {
  while (cursor.position < cursor.ids.size()) {
    // Advances before the checks, so no entry, skipped or returned, is examined twice.
    const std::optional<OwnerId> id = cursor.ids[cursor.position++];
    if (!id) continue;
    const auto owner = arena.lookup(*id);
    if (owner && static_cast<std::uint8_t>((*owner)->state) == 0) return id;
  }
  return std::nullopt;
}

}  // namespace vesk_ui
