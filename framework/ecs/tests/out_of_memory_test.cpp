// A structural change that runs out of memory must fail before it changes anything: the entity
// stays where it was with every value and tick, and every table stays whole. The allocation
// failure is injected by the test allocator, which fails the n-th allocation made on the arming
// thread while armed.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "framework/ecs/tests/entity_archetype.h"
#include "framework/ecs/tests/test_fragments.h"
#include "framework/ecs/world.h"
#include "framework/testing/alloc/count_allocations.h"

namespace vesk_ecs::out_of_memory_test {

using tests::archetype_of;
using tests::Slot;

// What an entity holds: its table and row, and per column its value and ticks.
struct Held {
  ArchetypeId archetype;
  std::uint32_t row;
  std::vector<float> values;
  std::vector<Tick> added;
  std::vector<Tick> changed;
  friend bool operator==(const Held&, const Held&) = default;
};

float value_in(const ErasedColumn& column, std::uint32_t row) {
  const ErasedRef ref = column.get(row);
  if (ref.type == vesk::type_identity<Slot<0>>()) return static_cast<const Slot<0>*>(ref.address)->value;
  if (ref.type == vesk::type_identity<Slot<1>>()) return static_cast<const Slot<1>*>(ref.address)->value;
  return static_cast<const Slot<2>*>(ref.address)->value;
}

Held held(const World& world, EntityId e) {
  Held out{archetype_of(world, e), world.entities().slots()[e.index].row, {}, {}, {}};
  for (const auto& column : world.archetypes()[out.archetype].columns) {
    out.values.push_back(value_in(*column, out.row));
    out.added.push_back(column->added_ticks()[out.row]);
    out.changed.push_back(column->changed_ticks()[out.row]);
  }
  return out;
}

// Every table has one value and one pair of ticks per entity.
void expect_tables_whole(const World& world) {
  for (const Archetype& archetype : world.archetypes().archetypes()) {
    for (const auto& column : archetype.columns) {
      ASSERT_EQ(column->len(), archetype.entities.size());
      if (!archetype.entities.empty()) (void)column->get(archetype.entities.size() - 1);
    }
  }
}

// Insert and remove into a destination table that is full (its entity list, values and tick
// arrays all grow) or whose next row also needs a new chunk entry: every allocation the change
// makes is failed in turn, and each failure must leave the world as it was; then the change goes
// through and carries the values and ticks.
namespace {

TEST(OutOfMemory, AFailedMoveLeavesTheEntityWhole) {
  struct Case {
    std::string name;
    std::size_t destination_rows;
    bool insert;  // else remove
  };
  const std::vector<Case> cases = {
      {"insert into a full table", 8, true},
      {"insert into a table whose chunk arrays are full", 1024, true},
      {"remove into a full table", 8, false},
      {"remove into a table whose chunk arrays are full", 1024, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    // The destination is {0, 1, 2} for an insert of Slot<2>, {0, 1} for its removal.
    for (std::size_t i = 0; i < c.destination_rows; ++i) {
      const EntityId other = world.spawn(Slot<0>{-1.0f}, Slot<1>{-1.0f});
      if (c.insert) {
        ASSERT_TRUE(world.insert(other, Slot<2>{-1.0f}));
      }
    }
    (void)world.increment_change_tick();
    const EntityId e = c.insert ? world.spawn(Slot<0>{1.0f}, Slot<1>{2.0f})
                                : world.spawn(Slot<0>{1.0f}, Slot<1>{2.0f}, Slot<2>{3.0f});
    // Not the last row, so that a half-done swap removal would show in e's row.
    const EntityId behind = c.insert ? world.spawn(Slot<0>{5.0f}, Slot<1>{6.0f})
                                     : world.spawn(Slot<0>{5.0f}, Slot<1>{6.0f}, Slot<2>{7.0f});
    (void)world.increment_change_tick();
    world.get_mut<Slot<1>>(e)->value = 4.0f;
    (void)world.increment_change_tick();
    const Held before = held(world, e);
    const Held behind_before = held(world, behind);

    long failures = 0;
    for (long succeeding = 0;; ++succeeding) {
      bool failed = false;
      try {
        vesk_testing::FailAllocation failing(static_cast<std::uint64_t>(succeeding));
        if (c.insert) {
          (void)world.insert(e, Slot<2>{3.0f});
        } else {
          (void)world.remove<Slot<2>>(e);
        }
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      if (!failed) break;
      ++failures;
      SCOPED_TRACE("allocation " + std::to_string(succeeding) + " failed");
      ASSERT_EQ(held(world, e), before);
      ASSERT_EQ(held(world, behind), behind_before);
      expect_tables_whole(world);
    }
    // The entity list, the values and the ticks of the destination each had to grow.
    EXPECT_GE(failures, 3);
    expect_tables_whole(world);
    const Held after = held(world, e);
    EXPECT_EQ(after.values, c.insert ? (std::vector<float>{1.0f, 4.0f, 3.0f}) : (std::vector<float>{1.0f, 4.0f}));
    EXPECT_EQ(after.added[0], before.added[0]);
    EXPECT_EQ(after.changed[1], before.changed[1]);
    EXPECT_EQ(held(world, behind).values, behind_before.values);
  }
}

}  // namespace
}  // namespace vesk_ecs::out_of_memory_test
