// The owner arena: how ids are handed out and reused, why an id does not resolve, re-parenting,
// the subtree order disposal walks, and what an element mount records.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "framework/ui/owner_arena.h"

namespace {

using namespace vesk_ui;

// The arena's part of a disposal, with the record's own state set as the full disposal sets it.
void dispose_one(OwnerArena& arena, OwnerId id) {
  // Taking the record removes it from the arena and frees its slot; from here on this function
  // holds the owner's state. An id that does not resolve gives nothing.
  std::optional<Owner> record = arena.take_for_disposal(id);
  ASSERT_TRUE(record.has_value()) << to_string(id);
  record->state = OwnerState::Disposed;
  record->disposed = true;
  // The step must be added before log_disposal, whose entry carries the trace and is expected to
  // end with it.
  record->trace.emplace_back("owner:disposed");
  arena.log_disposal(*record);
}

// Takes plain 64-bit numbers instead of an OwnerId so that a test can ask for values that do not
// fit in 32 bits.
std::string lookup_text(const OwnerArena& arena, std::uint64_t id, std::uint64_t generation) {
  const auto found = arena.lookup(id, generation);
  if (found) return "owner " + (*found)->name;
  return to_string(found.error());
}

TEST(OwnerArena, IdsThatDoNotResolveSayWhy) {
  // Cut down to 32 bits this would be 0, the index of a real slot. The lookup must therefore
  // reject it as an invalid handle before narrowing it.
  constexpr std::uint64_t past_u32 = std::uint64_t{1} << 32;
  struct Case {
    const char* what;
    std::uint64_t id, generation;
    std::string expected;
  };
  OwnerArena arena;
  const OwnerId only = insert_owner(arena, "only", false);
  // Slot 0 was handed out with generation 1. Disposal raises it to 2, so the next owner gets the
  // same index and the old id no longer matches.
  dispose_one(arena, only);
  const OwnerId reused = insert_owner(arena, "reused", false);
  EXPECT_EQ(reused, (OwnerId{0, 2}));
  EXPECT_EQ(to_string(reused), "OwnerId { id: 0, generation: 2 }");
  const Case cases[] = {
      {"the reused slot", 0, 2, "owner reused"},
      {"the id from before the reuse", only.id, only.generation, "StaleGeneration { slot: 0, requested: 1, current: 2 }"},
      {"an index beyond every slot", 7, 1, "Vacant { slot: 7 }"},
      {"a generation of 2^32", 0, past_u32, "InvalidHandle"},
      {"an id of 2^32", past_u32, 1, "InvalidHandle"},
  };
  for (const Case& c : cases) EXPECT_EQ(lookup_text(arena, c.id, c.generation), c.expected) << c.what;

  dispose_one(arena, reused);
  // Generation 3 is the one the slot's next owner will get, but nobody holds it yet, so asking for
  // it early finds a vacant slot.
  EXPECT_EQ(lookup_text(arena, 0, 3), "Vacant { slot: 0 }") << "a freed slot before its next owner";
  EXPECT_EQ(arena.live_count(), 0u);
  // Two owners have lived here, one after the other in the same slot, so the highest number alive
  // at once is 1.
  EXPECT_EQ(arena.high_water_mark(), 1u);
  // A freed slot keeps its place in the table as an empty entry.
  EXPECT_EQ(arena.id_table(), (std::vector<std::optional<OwnerId>>{std::nullopt}));
  ASSERT_EQ(arena.disposal_log().size(), 2u);
  EXPECT_EQ(arena.disposal_log()[0].id, only);
  EXPECT_EQ(arena.disposal_log()[0].trace, (std::vector<std::string>{"owner:mounting", "owner:disposed"}));
  EXPECT_EQ(arena.disposal_log()[0].final_state, "disposed");
}

TEST(OwnerArena, FreedSlotsAreReusedLastInFirstOut) {
  OwnerArena arena;
  const OwnerId a = insert_owner(arena, "a", false);
  const OwnerId b = insert_owner(arena, "b", false);
  // The last argument decides whether the owner is mounted at once; with false it stays in the
  // mounting state.
  const OwnerId c = insert_owner(arena, "c", true);
  EXPECT_EQ(arena.id_table(), (std::vector<std::optional<OwnerId>>{a, b, c}));
  EXPECT_EQ((*arena.lookup(c))->state, OwnerState::Mounted);
  EXPECT_EQ((*arena.lookup(c))->trace, (std::vector<TraceStep>{"owner:mounting", "owner:mounted"}));
  // Slot 0 is freed and then slot 2, so d gets slot 2 and e gets slot 0, both in generation 2.
  // With no free slot left, f opens slot 3 in generation 1.
  dispose_one(arena, a);
  dispose_one(arena, c);
  EXPECT_EQ(insert_owner(arena, "d", false), (OwnerId{2, 2}));
  EXPECT_EQ(insert_owner(arena, "e", false), (OwnerId{0, 2}));
  EXPECT_EQ(insert_owner(arena, "f", false), (OwnerId{3, 1}));
  // The live owners are b, d, e and f.
  EXPECT_EQ(arena.live_count(), 4u);
  EXPECT_EQ(arena.high_water_mark(), 4u);
  EXPECT_FALSE(arena.take_for_disposal(a).has_value()) << "a stale id disposes nothing";
  EXPECT_EQ(arena.live_count(), 4u);
}

TEST(OwnerArena, ASlotWhoseGenerationsRunOutIsRetiredForGood) {
  OwnerArena arena;
  const OwnerId first = insert_owner(arena, "first", false);
  dispose_one(arena, first);
  // Puts the free slot just before its last generation, which would otherwise take over four
  // billion reuses to reach.
  arena.set_free_slot_generation_for_test(0, std::numeric_limits<std::uint32_t>::max());
  const OwnerId last = insert_owner(arena, "last", false);
  EXPECT_EQ(last, (OwnerId{0, 4'294'967'295u}));
  // There is no generation after this one. Wrapping around would make ids from long ago resolve
  // again, so the slot goes on the retired list and not back on the free list.
  dispose_one(arena, last);
  EXPECT_EQ(arena.retired_list(), (std::vector<std::uint32_t>{0}));
  EXPECT_TRUE(arena.free_list().empty());
  EXPECT_EQ(lookup_text(arena, 0, last.generation), "Retired { slot: 0 }");
  EXPECT_EQ(lookup_text(arena, 0, 1), "Retired { slot: 0 }");
  EXPECT_EQ(insert_owner(arena, "next", false), (OwnerId{1, 1}));
  // A retired slot gives the same answer for the last generation, for an early one and for 0, even
  // after another owner has been inserted.
  EXPECT_EQ(lookup_text(arena, 0, 0), "Retired { slot: 0 }");
}

TEST(OwnerArena, ReParenting) {
  OwnerArena arena;
  const OwnerId first = insert_owner(arena, "first", true);
  const OwnerId second = insert_owner(arena, "second", true);
  const OwnerId child = insert_owner(arena, "child", false);
  ASSERT_TRUE(arena.set_parent(child, first));
  // Setting the same parent again succeeds and must not list the child twice.
  ASSERT_TRUE(arena.set_parent(child, first));
  EXPECT_EQ((*arena.lookup(first))->children, (std::vector<OwnerId>{child}));
  // A move changes three records: the child leaves the old parent's list, joins the new one's, and
  // its own parent field follows.
  ASSERT_TRUE(arena.set_parent(child, second));
  EXPECT_TRUE((*arena.lookup(first))->children.empty());
  EXPECT_EQ((*arena.lookup(second))->children, (std::vector<OwnerId>{child}));
  EXPECT_EQ((*arena.lookup(child))->parent, second);

  const OwnerId stale = insert_owner(arena, "stale", false);
  dispose_one(arena, stale);
  // The new parent has to be resolved before the child is detached; otherwise a failed move would
  // leave the child with no parent.
  const auto to_stale = arena.set_parent(child, stale);
  ASSERT_FALSE(to_stale);
  EXPECT_EQ(to_string(to_stale.error()), "StaleGeneration { slot: 3, requested: 1, current: 2 }");
  const auto stale_child = arena.set_parent(stale, first);
  ASSERT_FALSE(stale_child);
  EXPECT_EQ((*arena.lookup(child))->parent, second) << "a failed move leaves the child where it was";
}

TEST(OwnerArenaDeathTest, ParentingThatWouldCloseALoopStopsNamingTheOwner) {
  struct Case {
    const char* what;
    // Child and parent are positions in the chain built below, not owner ids.
    int child;
    int parent;
    const char* message;
  };
  // Owners 0 > 1 > 2, a chain; a new arena's slots start at generation 1.
  const Case cases[] = {
      {"itself", 1, 1, "^owner OwnerId \\{ id: 1, generation: 1 \\} cannot be its own parent\n"},
      {"its child", 0, 1,
       "^owner OwnerId \\{ id: 0, generation: 1 \\} cannot be placed under its own descendant OwnerId \\{ id: 1, "
       "generation: 1 \\}\n"},
      {"its grandchild", 0, 2, "^owner OwnerId \\{ id: 0, generation: 1 \\} cannot be placed under its own descendant"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The statement builds its own arena and chain, because the stop ends the process it runs in
    // and nothing of it can be reused for the next case.
    EXPECT_DEATH(
        {
          OwnerArena arena;
          std::vector<OwnerId> chain;
          for (const char* name : {"top", "middle", "bottom"}) chain.push_back(insert_owner(arena, name, true));
          (void)arena.set_parent(chain[1], chain[0]);
          (void)arena.set_parent(chain[2], chain[1]);
          (void)arena.set_parent(chain[c.child], chain[c.parent]);
        },
        c.message);
  }
}

TEST(OwnerArena, SubtreePostOrderSkipsWhatDoesNotResolve) {
  OwnerArena arena;
  const OwnerId owner = insert_owner(arena, "owner", true);
  const OwnerId a = insert_owner(arena, "A", false);
  const OwnerId a1 = insert_owner(arena, "A1", false);
  const OwnerId b = insert_owner(arena, "B", false);
  ASSERT_TRUE(arena.set_parent(a, owner));
  ASSERT_TRUE(arena.set_parent(a1, a));
  ASSERT_TRUE(arena.set_parent(b, owner));
  // Children come before their parent and siblings keep the order in which they were attached, so
  // disposal in this order never reaches a parent before its children.
  EXPECT_EQ(collect_owner_subtree_post_order(arena, owner), (std::vector<OwnerId>{a1, a, b, owner}));
  EXPECT_EQ(collect_owner_subtree_post_order(arena, a), (std::vector<OwnerId>{a1, a}));

  dispose_one(arena, a);  // A1 stays live, but only A's entry in the owner's children leads to it
  // The owner still lists A, but that id no longer resolves, so the walk skips it together with
  // everything below it.
  EXPECT_EQ(collect_owner_subtree_post_order(arena, owner), (std::vector<OwnerId>{b, owner}));
  EXPECT_TRUE(collect_owner_subtree_post_order(arena, a).empty());
}

TEST(OwnerRecord, ElementNamesCountAndEventsAreSequenced) {
  OwnerArena arena;
  const OwnerId id = insert_owner(arena, "panel", false);
  // A reference into the arena; no owner is inserted or disposed while the test uses it.
  Owner& owner = **arena.lookup(id);
  EXPECT_EQ(owner.trace, (std::vector<TraceStep>{"owner:mounting"}));
  EXPECT_EQ(owner.state, OwnerState::Mounting);
  owner.intern_name("root/title");
  owner.intern_name("root/body");
  // The repeated name raises the count of its entry to 2 and adds no second entry, yet it is an
  // event of its own. Hence two names but three events, numbered 1 to 3.
  owner.intern_name("root/title");
  EXPECT_EQ(owner.element_names,
            (std::vector<ElementNameEntry>{{"root/title", id, 2}, {"root/body", id, 1}}));
  EXPECT_EQ(owner.events, (std::vector<LifecycleEvent>{
                              {"root/title", "owner:mount", "element_mounted", std::nullopt, 1, 3},
                              {"root/body", "owner:mount", "element_mounted", std::nullopt, 2, 3},
                              {"root/title", "owner:mount", "element_mounted", std::nullopt, 3, 3},
                          }));
  EXPECT_EQ(owner.next_sequence, 4u);

  // Both counters are set to their maximum to show that another mount leaves them there instead of
  // wrapping to 0, which would break the order of events.
  owner.next_sequence = std::numeric_limits<std::uint64_t>::max();
  owner.element_names[0].count = std::numeric_limits<std::uint64_t>::max();
  owner.intern_name("root/title");
  EXPECT_EQ(owner.next_sequence, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(owner.element_names[0].count, std::numeric_limits<std::uint64_t>::max());
}

TEST(OwnerRecordDeathTest, RecordingAMountOnADisposedOwnerStops) {
  // The check depends on the record's own disposed flag, so an owner outside an arena is enough.
  Owner owner("gone");
  owner.disposed = true;
  EXPECT_DEATH(owner.intern_name("root"), "^Owner disposed");
}

TEST(OwnerArena, TheDisposalLogKeepsTheNewestEntries) {
  OwnerArena arena;
  OwnerId last;
  // Each round reuses slot 0, so the generations run from 1 to 300 and show the age of every log
  // entry.
  for (int i = 0; i < 300; ++i) {
    last = insert_owner(arena, "owner", false);
    dispose_one(arena, last);
  }
  ASSERT_EQ(arena.disposal_log().size(), OwnerArena::disposal_log_limit);
  EXPECT_EQ(arena.disposal_log().back().id, last);
  // Generations 45 to 300 remain, which is 256 entries; the oldest 44 have been pushed out.
  EXPECT_EQ(arena.disposal_log().front().id, (OwnerId{0, 45}));
}

}  // namespace
