// Walking a list of owner ids: only ids that still resolve to an owner in state 0 come back.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "framework/ui/owner_arena.h"
#include "framework/ui/owner_cursor.h"

namespace {

using namespace vesk_ui;

TEST(NextLiveOwner, PassesOverGapsStaleIdsAndOwnersInAnotherState) {
  OwnerArena arena;
  const OwnerId live = insert_owner(arena, "live", false);
  const OwnerId mounted = insert_owner(arena, "mounted", true);
  const OwnerId gone = insert_owner(arena, "gone", false);
  // Taking the record is enough here: it frees the slot and makes the id stale, and the disposal
  // log plays no part.
  ASSERT_TRUE(arena.take_for_disposal(gone).has_value());
  const OwnerId second_live = insert_owner(arena, "second", false);  // reuses the freed slot

  // The stale id and second_live name the same slot and differ only in generation, so comparing
  // indexes alone would return the stale entry.
  const std::vector<std::optional<OwnerId>> ids{std::nullopt, gone, live, mounted, second_live};
  OwnerIdCursor cursor{ids};
  EXPECT_EQ(next_live_owner(cursor, arena), live);
  // The cursor stops just past the owner it returned. It passed the gap and the stale id, returned
  // index 2, and continues from 3.
  EXPECT_EQ(cursor.position, 3u);
  EXPECT_EQ(next_live_owner(cursor, arena), second_live);
  EXPECT_EQ(next_live_owner(cursor, arena), std::nullopt);
  EXPECT_EQ(cursor.position, ids.size());
}

TEST(NextLiveOwner, AListOfStaleIdsGivesNothingAndEndsAtTheEnd) {
  OwnerArena arena;
  const OwnerId a = insert_owner(arena, "a", false);
  const OwnerId b = insert_owner(arena, "b", false);
  ASSERT_TRUE(arena.take_for_disposal(a).has_value());
  ASSERT_TRUE(arena.take_for_disposal(b).has_value());
  // The last id points at a slot that was never handed out. One call passes over all three entries
  // instead of returning at the first that fails.
  const std::vector<std::optional<OwnerId>> ids{a, b, OwnerId{40, 1}};
  OwnerIdCursor cursor{ids};
  EXPECT_EQ(next_live_owner(cursor, arena), std::nullopt);
  EXPECT_EQ(cursor.position, ids.size());
}

}  // namespace
