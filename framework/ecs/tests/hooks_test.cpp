// Fragment hooks and the return of lent storage.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/ecs/tests/world_test_types.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {
namespace {

using tests::Slot;

// The list is captured by reference and must outlive every call of the handler; the name is
// copied, because the handler lives on after this function returns.
HookHandler recording(std::vector<std::string>& calls, std::string name) {
  return HookHandler::callback([&calls, name](World&, std::uint32_t, std::uint32_t) { calls.push_back(name); });
}

// The handlers of a run are settled when it starts. The first run gives "first", "adder"; the one
// added meanwhile joins at the end of the list and is called from the second run on.
TEST(Hooks, HandlerAddedDuringARunWaitsForTheNextRunAndComesLast) {
  World world;
  std::vector<std::string> calls;
  bool added = false;
  world.add_hook<Slot<0>>(HookEvent::added, recording(calls, "first"));
  world.add_hook<Slot<0>>(HookEvent::added,
                          HookHandler::callback([&](World& inner, std::uint32_t, std::uint32_t) {
                            calls.push_back("adder");
                            // The flag keeps the second run from adding another "late", so the
                            // count below stays at 3.
                            if (!added) inner.add_hook<Slot<0>>(HookEvent::added, recording(calls, "late"));
                            added = true;
                          }));
  // Runs the handlers directly, with no entity behind the index and generation 0; these handlers
  // ignore both arguments.
  world.run_hooks(HookEvent::added, vesk::type_identity<Slot<0>>(), 0, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "adder"}));
  calls.clear();
  world.run_hooks(HookEvent::added, vesk::type_identity<Slot<0>>(), 0, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "adder", "late"}));
  EXPECT_EQ(world.hook_counts()[0], 3u);
  EXPECT_EQ(world.hook_counts()[1], 0u);
}

// A handler runs only if both the event and the fragment type match. Each of the two runs below
// gets one of them wrong.
TEST(Hooks, OtherEventsAndTypesDoNotRun) {
  World world;
  std::vector<std::string> calls;
  world.add_hook<Slot<0>>(HookEvent::replaced, recording(calls, "replaced"));
  world.run_hooks(HookEvent::added, vesk::type_identity<Slot<0>>(), 0, 0);
  world.run_hooks(HookEvent::replaced, vesk::type_identity<Slot<1>>(), 0, 0);
  EXPECT_TRUE(calls.empty());
}

// Logs its calls, and puts a resource into the lent slots in `prepare` as a borrowing system would.
class LoggingSystem final : public HookSystem {
 public:
  // The value of ready is what prepare returns, and so decides whether run and finish are called.
  LoggingSystem(std::vector<std::string>& calls, bool ready) : calls_(calls), ready_(ready) {}
  void set_input(EntityId entity) override { calls_.push_back("input " + to_string(entity)); }
  bool prepare(World& world) override {
    calls_.push_back("prepare");
    (void)world.take_resource<Slot<9>>();
    return ready_;
  }
  // During run the resource taken in prepare is still out, so the lookup gives null.
  void run(World& world) override {
    calls_.push_back(world.get_resource<Slot<9>>() == nullptr ? "run, resource lent" : "run, resource home");
  }
  // By the time of finish it is home again, so the storage is returned between the two calls.
  void finish(World& world) override {
    calls_.push_back(world.get_resource<Slot<9>>() == nullptr ? "finish, resource lent" : "finish, resource home");
  }

 private:
  std::vector<std::string>& calls_;
  bool ready_;
};

// The entity is set as input before prepare is called. When prepare returns false, run and finish
// are skipped, yet the resource taken in prepare must still come back; the last two checks cover
// that in both cases.
TEST(Hooks, SystemHandlerGetsTheEntityThenRunsAndReturnsWhatItBorrowed) {
  for (const bool ready : {true, false}) {
    SCOPED_TRACE(ready);
    World world;
    world.insert_resource(Slot<9>{1.0f});
    std::vector<std::string> calls;
    world.add_hook<Slot<0>>(HookEvent::added, HookHandler::system(std::make_unique<LoggingSystem>(calls, ready)));
    const EntityId e = world.spawn(Slot<0>{1.0f});
    // Built after the spawn, since the first entry contains the new entity's name.
    const std::vector<std::string> expected =
        ready ? std::vector<std::string>{"input " + to_string(e), "prepare", "run, resource lent",
                                         "finish, resource home"}
              : std::vector<std::string>{"input " + to_string(e), "prepare"};
    EXPECT_EQ(calls, expected);
    EXPECT_NE(world.get_resource<Slot<9>>(), nullptr);
    EXPECT_TRUE(world.checkout().resource_slots.empty());
  }
}

// The second handler borrows a resource, adds a handler and then throws. The exception reaches the
// caller of insert, but the handler list, including the new entry, and the resource must survive
// it.
TEST(Hooks, ThrowingHandlerKeepsTheListAndReturnsTheLentStorage) {
  World world;
  world.insert_resource(Slot<9>{1.0f});
  std::vector<std::string> calls;
  bool fail = true;
  world.add_hook<Slot<0>>(HookEvent::added, recording(calls, "first"));
  world.add_hook<Slot<0>>(HookEvent::added, HookHandler::callback([&](World& inner, std::uint32_t, std::uint32_t) {
                            (void)inner.take_resource<Slot<9>>();
                            inner.add_hook<Slot<0>>(HookEvent::added, recording(calls, "added while failing"));
                            if (fail) throw std::runtime_error("hook failed");
                          }));
  // Spawned without Slot<0>, so the hooks first run in the insert below.
  const EntityId e = world.spawn(Slot<1>{1.0f});
  EXPECT_THROW((void)world.insert(e, Slot<0>{1.0f}), std::runtime_error);
  EXPECT_NE(world.get_resource<Slot<9>>(), nullptr);
  // The insert is not rolled back: the entity keeps the fragment whose hook threw.
  EXPECT_EQ(world.get<Slot<0>>(e)->value, 1.0f);
  fail = false;
  calls.clear();
  // The second handler logs nothing itself. It adds one more handler here as well, but that one
  // waits for a later run, so "added while failing" appears once.
  world.run_hooks(HookEvent::added, vesk::type_identity<Slot<0>>(), e.index, e.generation);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added while failing"}));
}

// A world with one archetype of two columns and a sparse set, for filling the return queues by hand.
struct LendingFixture : ::testing::Test {
  World world;
  EntityId entity;
  ArchetypeId table;
  FragmentId sparse = 0;

  // Slot<5> is declared sparse before the spawn, so its value goes to a sparse set and the table
  // keeps only the columns of Slot<0> and Slot<1>.
  void SetUp() override {
    sparse = world.declare_sparse<Slot<5>>();
    entity = world.spawn(Slot<0>{1.0f}, Slot<1>{2.0f}, Slot<5>{5.0f});
    table = {world.entities().slots()[entity.index].archetype};
  }
  // One row, to match the single entity in the table the column returns to.
  static std::unique_ptr<ErasedColumn> column_with(float value) {
    auto column = std::make_unique<Column<Slot<1>>>();
    column->push_row(Slot<1>{value}, 1, 1, 1);
    return column;
  }
  static std::unique_ptr<ErasedColumn> sparse_column_with(float value) {
    auto column = std::make_unique<Column<Slot<5>>>();
    column->push_row(Slot<5>{value}, 1, 1, 1);
    return column;
  }
  // Leaves out column_checkout, which is not emptied: its entries are marked as in place instead.
  void expect_queues_empty() {
    const CheckoutState& lent = world.checkout();
    EXPECT_TRUE(lent.lent_addresses.empty());
    EXPECT_TRUE(lent.returned_storage.empty());
    EXPECT_TRUE(lent.resource_slots.empty());
    EXPECT_TRUE(lent.sparse_checkout.empty());
    EXPECT_TRUE(lent.boxed_returns.empty());
  }
};

// Addresses and returned storage are matched by position: entry 0 puts 20 into column 1 and entry
// 1 puts 50 into the sparse set. The end tag at entry 2 stops the walk and is paired with a null
// pointer, so both lists keep equal length.
TEST_F(LendingFixture, ColumnsGoBackInPlaceUntilTheEndTag) {
  CheckoutState& lent = world.checkout();
  // One inner list per table, one entry per column. The fixture's table has index 1, so the first
  // list is empty. Only the entry of column 1 changes, as column 0 is never reached.
  lent.column_checkout = {{}, {0, 1}};
  lent.lent_addresses = {lent_column_address(table.index, 1), lent_sparse_address(sparse), kLentEndTag,
                         lent_column_address(table.index, 0)};
  lent.returned_storage.push_back(column_with(20.0f));
  lent.returned_storage.push_back(sparse_column_with(50.0f));
  lent.returned_storage.push_back(nullptr);
  // Past the end tag: never placed, or column 0 would hold a column of the wrong type.
  lent.returned_storage.push_back(column_with(99.0f));
  lent.sparse_checkout[sparse] = 1;
  world.return_lent();
  EXPECT_EQ(lent.column_checkout[1], (std::vector<std::uint32_t>{0, kColumnInPlace}));
  EXPECT_EQ(world.get<Slot<1>>(entity)->value, 20.0f);
  EXPECT_EQ(world.get<Slot<5>>(entity)->value, 50.0f);
  EXPECT_EQ(world.get<Slot<0>>(entity)->value, 1.0f);
  expect_queues_empty();
}

// The set is erased while its column is out. The returned column is then discarded; it does not
// bring the set back.
TEST_F(LendingFixture, SparseColumnOfAVanishedSetIsDropped) {
  world.sparse_sets_mut().erase(sparse);
  CheckoutState& lent = world.checkout();
  lent.lent_addresses = {lent_sparse_address(sparse)};
  lent.returned_storage.push_back(sparse_column_with(50.0f));
  world.return_lent();
  EXPECT_FALSE(world.sparse_sets().contains(sparse));
  expect_queues_empty();
}

// What was lent wins over what was put in its place meanwhile. Resource 1 is taken, 2 is inserted,
// and the return drops 2 and restores 1. Boxed state 4 replaces 3 in the same way. The counters
// show that each replaced value is dropped once and the lent one not at all.
TEST_F(LendingFixture, ResourcesAndBoxedStateReturnReplacingWhatIsThere) {
  int lent_drops = 0;
  int home_drops = 0;
  int old_state_drops = 0;
  world.insert_resource(test::Counted{&lent_drops, 1});
  ASSERT_TRUE(world.take_resource<test::Counted>());
  world.insert_resource(test::Counted{&home_drops, 2});
  world.boxed_state()[vesk::type_identity<test::Counted>()] = ErasedValue::of(test::Counted{&old_state_drops, 3});
  world.checkout().boxed_returns.emplace_back(vesk::type_identity<test::Counted>(),
                                              ErasedValue::of(test::Counted{nullptr, 4}));
  world.return_lent();
  EXPECT_EQ(world.get_resource<test::Counted>()->value, 1);
  EXPECT_EQ(home_drops, 1);
  EXPECT_EQ(lent_drops, 0);
  EXPECT_EQ(old_state_drops, 1);
  EXPECT_EQ(world.boxed_state().at(vesk::type_identity<test::Counted>()).get_if<test::Counted>()->value, 4);
  expect_queues_empty();
}

TEST_F(LendingFixture, EmptyQueuesReturnAtOnce) {
  // The sparse checkout map is only cleared when something was lent.
  world.checkout().sparse_checkout[sparse] = 3;
  world.return_lent();
  EXPECT_EQ(world.checkout().sparse_checkout.size(), 1u);
  EXPECT_EQ(world.get<Slot<1>>(entity)->value, 2.0f);
}

// A column that comes back as another object than the one lent is the table's column from then on,
// also for the moves along plans made while the first one was there: each of them reaches the
// returned column, whether it writes the fragment's value, takes it, or carries the row.
TEST(Lending, MovesAlongEarlierPlansReachAColumnThatCameBackAsAnotherObject) {
  // One way of moving or writing rows after the column was exchanged, with the Slot<1> values it
  // must leave. A failed ASSERT inside change leaves only that lambda, and the checks after it
  // still run.
  struct Case {
    const char* name;
    std::function<void(World&, EntityId held, EntityId outside, EntityId above)> change;
    // Slot<1> of each entity afterwards, none when it lacks it; `above` keeps its own throughout.
    std::optional<float> held_value;
    std::optional<float> outside_value;
  };
  const std::vector<Case> cases = {
      {"an insert into the table", [](World& world, EntityId, EntityId outside, EntityId) {
         // The row of outside joins the table, so 4 must be appended to the returned column.
         ASSERT_TRUE(world.insert(outside, Slot<1>{4.0f}));
       }, 2.0f, 4.0f},
      {"a removal of the column's fragment", [](World& world, EntityId held, EntityId, EntityId) {
         // The value handed back must be read from the returned column, and held has no Slot<1>
         // afterwards.
         const std::optional<Slot<1>> taken = world.remove<Slot<1>>(held);
         ASSERT_TRUE(taken.has_value());
         EXPECT_EQ(taken->value, 2.0f);
       }, std::nullopt, std::nullopt},
      {"an insert that replaces the value", [](World& world, EntityId held, EntityId, EntityId) {
         // The entity already has the fragment, so its value is overwritten and the row stays
         // where it is.
         ASSERT_TRUE(world.insert(held, Slot<1>{5.0f}));
       }, 5.0f, std::nullopt},
      {"a removal that carries the column out", [](World& world, EntityId held, EntityId, EntityId) {
         // held moves to a table with Slot<1> alone, and its 2 must be taken along from the
         // returned column.
         ASSERT_TRUE(world.remove<Slot<0>>(held).has_value());
       }, 2.0f, std::nullopt},
      {"a removal that carries a row into the column", [](World& world, EntityId, EntityId, EntityId above) {
         // above leaves the three-column table and brings its 7 into the returned column.
         ASSERT_TRUE(world.remove<Slot<2>>(above).has_value());
       }, 2.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    // held sits in the table under test, outside lacks its Slot<1>, and above has one fragment
    // more, so rows can enter the table from either side.
    const EntityId held = world.spawn(Slot<0>{1.0f}, Slot<1>{2.0f});
    const EntityId outside = world.spawn(Slot<0>{3.0f});
    const EntityId above = world.spawn(Slot<0>{6.0f}, Slot<1>{7.0f}, Slot<2>{8.0f});
    // Every plan the cases follow, made once while the table's first column is in place.
    const EntityId scratch = world.spawn(Slot<0>{9.0f});
    // scratch walks through every move the cases use: {0} to {0, 1}, a replacement in place, up to
    // {0, 1, 2}, back to {0, 1}, down to {0}, up again, and out to {1}. Leaving out a step would
    // let a case make its plan only after the exchange, and so test nothing.
    ASSERT_TRUE(world.insert(scratch, Slot<1>{9.0f}));
    ASSERT_TRUE(world.insert(scratch, Slot<1>{9.0f}));
    ASSERT_TRUE(world.insert(scratch, Slot<2>{9.0f}));
    ASSERT_TRUE(world.remove<Slot<2>>(scratch).has_value());
    ASSERT_TRUE(world.remove<Slot<1>>(scratch).has_value());
    ASSERT_TRUE(world.insert(scratch, Slot<1>{9.0f}));
    ASSERT_TRUE(world.remove<Slot<0>>(scratch).has_value());
    ASSERT_TRUE(world.despawn(scratch));

    const std::uint32_t table = world.entities().slots()[held.index].archetype;
    // Slot<1> is expected in the last column; the ASSERT below confirms it, and the static_cast
    // relies on that.
    const auto position = static_cast<std::uint16_t>(world.archetypes().archetypes()[table].signature.size() - 1);
    ASSERT_EQ(world.archetypes().archetypes()[table].signature[position], *world.fragment_id<Slot<1>>());
    auto& home = static_cast<Column<Slot<1>>&>(*world.archetype_mut(table).columns[position]);
    CheckoutState& lent = world.checkout();
    lent.lent_addresses = {lent_column_address(table, position)};
    // A copy with equal rows but another address. home refers to the column being replaced and
    // must not be used after return_lent.
    lent.returned_storage.push_back(std::make_unique<Column<Slot<1>>>(home));
    world.return_lent();

    c.change(world, held, outside, above);
    // Given the type std::optional<float> so that the three pairs below have one type, as the
    // braced list in the loop requires.
    const std::optional<float> above_value = 7.0f;
    for (const auto& [entity, expected] :
         {std::pair{held, c.held_value}, std::pair{outside, c.outside_value}, std::pair{above, above_value}}) {
      const Slot<1>* value = world.get<Slot<1>>(entity);
      // Stops when presence differs from the expectation, so value is not null where it is
      // dereferenced.
      ASSERT_EQ(value != nullptr, expected.has_value());
      if (expected) {
        EXPECT_EQ(value->value, *expected);
      }
    }
    // A row added to or removed from the wrong column would leave that column longer or shorter
    // than the table's entity list.
    for (const Archetype& archetype : world.archetypes().archetypes()) {
      for (const auto& column : archetype.columns) EXPECT_EQ(column->len(), archetype.entities.size());
    }
  }
}

}  // namespace
}  // namespace vesk_ecs
