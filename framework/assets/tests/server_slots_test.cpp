/*
 * Follows a slot through its life in the server's table: it is allocated, held by its handles,
 * freed by the clean-up pass and reused under a new generation. The pass runs when the state is
 * locked, so a release shows up at the next read and not at once. Most tests use add on a default
 * server, which needs no importer or job. Tests that lock the state themselves end that scope
 * before calling the server again, since its reads take the lock too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "framework/assets/asset_server.h"
#include "framework/assets/server_builder.h"
#include "framework/assets/tests/server_test_doubles.h"

namespace vesk_assets {
namespace {

using server_testing::Note;
using server_testing::Tone;
using server_testing::event_kinds;
using K = AssetEventKind;

// The highest generation handed out is 0xFFFFFFFE. One more would give the last value, so the
// count goes back to 1, and 0xFFFFFFFF itself also leads to 1 and not to 0.
TEST(AssetSlots, GenerationsSkipZeroAndTheLastValue) {
  const struct {
    std::uint32_t before;
    std::uint32_t after;
  } cases[] = {{0, 1}, {1, 2}, {0xFFFFFFFDU, 0xFFFFFFFEU}, {0xFFFFFFFEU, 1}, {0xFFFFFFFFU, 1}};
  for (const auto& c : cases) EXPECT_EQ(next_generation(c.before), c.after) << c.before;
}

TEST(AssetSlots, TheLastReleaseFreesTheSlotAtTheNextLock) {
  const AssetServer server;
  std::optional<AssetHandle> handle = server.add(Note{"a"});
  const std::uint32_t index = handle->index();
  const std::uint32_t generation = handle->generation();
  // Reading the events also takes them, so the list read after the release holds the Removed event
  // alone.
  EXPECT_EQ(event_kinds(server), (std::vector{K::Added}));
  handle.reset();
  // Any read runs the clean-up pass first.
  EXPECT_EQ(server.status(index, generation), std::nullopt);
  EXPECT_EQ(server.get<Note>(index, generation), nullptr);
  const auto removed = server.take_events();
  ASSERT_EQ(removed.size(), 1U);
  EXPECT_EQ(removed[0], (AssetEvent{index, generation, vesk::type_identity<Note>(), K::Removed}));

  // A slot isn't tied to a type: a Tone moves in where a Note was. The raised generation is what
  // tells an old index and generation pair from the new one.
  const AssetHandle next = server.add(Tone{3});
  EXPECT_EQ(next.index(), index);
  EXPECT_EQ(next.generation(), generation + 1);
  EXPECT_EQ(server.get<Tone>(next)->pitch, 3);
}

TEST(AssetSlots, AHandleRevivedUnderTheLockKeepsTheSlotAndPostsAgain) {
  const AssetServer server;
  std::optional<AssetHandle> handle = server.add(Note{"a"});
  const std::uint32_t index = handle->index();
  std::optional<AssetHandle> revived;
  {
    // While this guard is held no clean-up pass can run, which leaves a gap between the last
    // release and the freeing in which the slot can still give out a handle. The pass must
    // therefore check the count again and not trust the notice alone.
    auto guard = server.lock_state();
    handle.reset();  // the notice is posted while the lock is held
    revived = guard->slots[index].link.revive();
  }
  (void)server.take_events();
  ASSERT_TRUE(revived.has_value());
  EXPECT_EQ(server_testing::note_text(server, *revived), "a");  // the pass skipped the notice
  EXPECT_EQ(event_kinds(server), std::vector<K>{});
  // This release has to post a notice of its own. The first one was already used up, so without a
  // second the slot would never be freed.
  revived.reset();
  EXPECT_EQ(server.status(index, 1), std::nullopt);
  EXPECT_EQ(event_kinds(server), (std::vector{K::Removed}));
}

TEST(AssetSlots, AGenerationAtTheTopStartsAgainAtOne) {
  const AssetServer server;
  std::optional<AssetHandle> handle = server.add(Note{"a"});
  const std::uint32_t index = handle->index();
  handle.reset();
  // Taking the lock frees the released slot first, and only then is the generation overwritten.
  // The next add moves it on from 0xFFFFFFFE to 1.
  server.lock_state()->slots[index].generation = 0xFFFFFFFEU;
  const AssetHandle next = server.add(Note{"b"});
  EXPECT_EQ(next.index(), index);
  EXPECT_EQ(next.generation(), 1U);
}

TEST(AssetSlots, FreeingASlotLeavesARequestEntryThatPointsElsewhere) {
  auto probe = std::make_shared<server_testing::NoteProbe>();
  const AssetServer server = AssetServerBuilder().loader<server_testing::NoteImporter>(server_testing::note_entry(probe)).build();
  std::optional<AssetHandle> first = server.load<Note>("a.note");
  std::optional<AssetHandle> newer;
  {
    auto guard = server.lock_state();
    ASSERT_EQ(guard->requests.size(), 1U);
    auto [index, made] = allocate_slot(*guard, server.shared(), vesk::type_identity<Note>(), "Note");
    // Points the only request entry at the newer slot, as if the request had been loaded again
    // before the old slot was freed.
    guard->requests.begin()->second = index;
    newer.emplace(std::move(made));
  }
  first.reset();
  // This lock runs the pass that frees the first slot. The entry may be erased only if it still
  // holds the freed index; otherwise the newer slot would lose its request.
  const auto guard = server.lock_state();
  ASSERT_EQ(guard->requests.size(), 1U);
  EXPECT_EQ(guard->requests.begin()->second, newer->index());
}

TEST(AssetSlots, ReadsOfTheWrongKindGiveNothing) {
  const AssetServer server;
  const AssetHandle loaded = server.add(Note{"a"});
  const AssetHandle failed = server.add_failed<Note>(AssetError{AssetError::ImporterNotRegistered{"x"}});
  std::uint32_t loading_index;
  std::optional<AssetHandle> loading;
  {
    // A slot allocated by hand has no job to settle it, so it stays in the loading state for the
    // whole test.
    auto guard = server.lock_state();
    auto [index, made] = allocate_slot(*guard, server.shared(), vesk::type_identity<Note>(), "Note");
    loading_index = index;
    loading.emplace(std::move(made));
  }
  const struct {
    const char* name;
    std::uint32_t index;
    std::uint32_t generation;
  } cases[] = {
      {"loading", loading_index, loading->generation()},
      {"failed", failed.index(), failed.generation()},
      {"stale generation", loaded.index(), loaded.generation() + 1},
      {"outside the table", 99, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(server.get<Note>(c.index, c.generation), nullptr) << c.name;
  EXPECT_EQ(server.get<Tone>(loaded), nullptr);
  // The same slot read with the right type and generation does give a value, so the nulls above
  // come from the mismatches.
  EXPECT_NE(server.get<Note>(loaded), nullptr);

  EXPECT_EQ(server.status(loaded.index(), loaded.generation() + 1), std::nullopt);
  EXPECT_EQ(server.status(*loading), std::optional<SlotStatus>(SlotLoading{}));
  EXPECT_EQ(server_testing::status_text(server, failed), "importer x is not registered; register it with AssetServerBuilder::loader");
  // A failed slot shares one error with every reader.
  EXPECT_EQ(std::get<SlotFailed>(*server.status(failed)).error, std::get<SlotFailed>(*server.status(failed)).error);
}

TEST(AssetSlots, FreeingAValueReleasesTheHandlesItHeld) {
  const AssetServer server;
  std::optional<AssetHandle> part = server.add(Tone{1});
  const std::uint32_t part_index = part->index();
  // The list takes its own copy of the part's handle, so the part has two owners until the next
  // line drops one.
  std::optional<AssetHandle> whole = server.add(Note{"model"}, {*part});
  part.reset();
  EXPECT_NE(server.get<Tone>(part_index, 1), nullptr);  // the whole keeps it
  (void)server.take_events();
  whole.reset();
  // One pass frees both: the part's notice, posted while freeing the whole, is picked up too.
  EXPECT_EQ(event_kinds(server), (std::vector{K::Removed, K::Removed}));
  EXPECT_EQ(server.get<Tone>(part_index, 1), nullptr);
}

TEST(AssetSlots, HandlesOutliveTheirServer) {
  std::optional<AssetHandle> handle;
  {
    const AssetServer server;
    handle.emplace(server.add(Note{"a"}));
  }
  // The count is kept outside the server's own memory, so it can still be read and lowered after
  // the server is gone.
  EXPECT_EQ(handle->strong_count(), 1U);
  handle.reset();  // the notice goes nowhere
}

}  // namespace
}  // namespace vesk_assets
