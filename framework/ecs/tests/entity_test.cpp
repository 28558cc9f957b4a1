/*
 * Checks the entity table's rules for handing out, placing, freeing and reserving ids. An index
 * and generation come from alloc_entity, the id turns alive once set_location writes its slot, and
 * free raises the generation and stacks the index for reuse. The flush tests set the reserve
 * cursor by hand and expect flush_reserved to place the pending ids in archetype 0 and append them
 * to the list they pass in.
 */
#include "framework/ecs/entity.h"

#include <gtest/gtest.h>

namespace vesk_ecs {
namespace {

// Allocates and places an entity in archetype 0 at row `row`, as spawn would.
EntityId spawn(Entities& entities, std::uint32_t row = 0) {
  const EntityId id = alloc_entity(entities);
  entities.set_location(id.index, 0, row);
  return id;
}

TEST(Entities, DespawnedIndicesComeBackUnderANewGeneration) {
  Entities entities;
  const EntityId first = spawn(entities);
  entities.free(first.index);
  const EntityId second = spawn(entities);
  // Index 0 is reused, and the free raised its generation from 0 to 1, which is what makes the old
  // id stale.
  EXPECT_EQ(second, (EntityId{0, 1}));
  EXPECT_FALSE(entities.is_alive(first));
  EXPECT_TRUE(entities.is_alive(second));
  EXPECT_EQ(entities.live_count(), 1u);
  // Index 7 lies past the single slot, and is_alive must answer false for it.
  EXPECT_FALSE(entities.is_alive({7, 0}));
}

TEST(Entities, FreedIndicesAreReusedLastInFirstOut) {
  Entities entities;
  for (std::uint32_t i = 0; i < 4; ++i) spawn(entities, i);
  entities.free(1);
  entities.free(3);
  entities.free(0);
  // The stack holds 1, 3, 0 from the bottom up, so it pops 0, 3, 1, and the fourth call finds it
  // empty and extends the table with index 4.
  EXPECT_EQ(alloc_entity(entities).index, 0u);
  EXPECT_EQ(alloc_entity(entities).index, 3u);
  EXPECT_EQ(alloc_entity(entities).index, 1u);
  EXPECT_EQ(alloc_entity(entities).index, 4u);
}

TEST(Entities, AnIdIsAliveOnlyOnceItsLocationIsWritten) {
  Entities entities;
  const EntityId id = alloc_entity(entities);
  EXPECT_FALSE(entities.is_alive(id));
  entities.set_location(id.index, 2, 5);
  EXPECT_TRUE(entities.is_alive(id));
  EXPECT_EQ(entities.slots()[0], (EntitySlot{2, 5, 0}));
}

TEST(Entities, GenerationWrapsWhenFreed) {
  Entities entities;
  const EntityId id = spawn(entities);
  // One more increment from the 32-bit maximum gives 0, so the next id for this index equals the
  // very first one.
  entities.set_generation_for_testing(id.index, 0xFFFFFFFF);
  entities.free(id.index);
  EXPECT_EQ(entities.slots()[0].generation, 0u);
  EXPECT_EQ(alloc_entity(entities), (EntityId{0, 0}));
}

TEST(Entities, FlushWithNothingReservedChangesNothing) {
  Entities entities;
  spawn(entities);
  spawn(entities, 1);
  entities.free(0);
  std::vector<EntityId> empty_archetype;
  entities.flush_reserved(empty_archetype);
  EXPECT_TRUE(empty_archetype.empty());
  EXPECT_EQ(entities.free_stack(), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(entities.live_count(), 1u);
  // With nothing reserved, the cursor equals the length of the free stack, here 1.
  EXPECT_EQ(entities.reserve_cursor(), 1);
}

TEST(Entities, FlushPlacesIdsReservedBeyondTheTable) {
  Entities entities;
  for (std::uint32_t i = 0; i < 5; ++i) spawn(entities, i);
  // The free stack is empty, so a cursor of -2 means two ids reserved past the five existing
  // slots: indices 5 and 6.
  entities.set_reserve_cursor_for_testing(-2);
  std::vector<EntityId> empty_archetype;
  entities.flush_reserved(empty_archetype);
  EXPECT_EQ(empty_archetype, (std::vector<EntityId>{{5, 0}, {6, 0}}));
  EXPECT_EQ(entities.slots()[5], (EntitySlot{0, 0, 0}));
  EXPECT_EQ(entities.slots()[6], (EntitySlot{0, 1, 0}));
  EXPECT_EQ(entities.live_count(), 7u);
  EXPECT_EQ(entities.reserve_cursor(), 0);
  EXPECT_TRUE(entities.is_alive({6, 0}));
}

TEST(Entities, FlushPlacesReservedFreeStackEntriesTopmostFirst) {
  Entities entities;
  for (std::uint32_t i = 0; i < 3; ++i) spawn(entities, i);
  entities.free(0);
  entities.free(2);
  // Two entries are stacked and the cursor is 0, so both count as reserved.
  entities.set_reserve_cursor_for_testing(0);
  // The list already has one entry, so the flushed entities take rows 1 and 2 instead of starting
  // at row 0.
  std::vector<EntityId> empty_archetype{{9, 0}};
  entities.flush_reserved(empty_archetype);
  EXPECT_EQ(empty_archetype, (std::vector<EntityId>{{9, 0}, {2, 1}, {0, 1}}));
  EXPECT_EQ(entities.slots()[2], (EntitySlot{0, 1, 1}));
  EXPECT_EQ(entities.slots()[0], (EntitySlot{0, 2, 1}));
  EXPECT_TRUE(entities.free_stack().empty());
  EXPECT_EQ(entities.reserve_cursor(), 0);
}

TEST(Entities, TextForm) { EXPECT_EQ(to_string(EntityId{3, 1}), "EntityId { index: 3, generation: 1 }"); }

}  // namespace
}  // namespace vesk_ecs
