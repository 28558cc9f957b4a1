// The program stops of the storage, on their exact texts.
#include <gtest/gtest.h>

#include "framework/ecs/archetype.h"
#include "framework/ecs/column.h"
#include "framework/ecs/entity.h"
#include "framework/ecs/sparse.h"
#include "framework/ecs/tests/test_fragments.h"
#include "framework/math/transform.h"

namespace vesk_ecs {
namespace {

using tests::Slot;

template <class T>
SparseSet set_of() {
  return SparseSet{{}, {}, Column<T>::new_boxed()};
}
using vesk_math::Transform3d;

// The text is matched as a regular expression; `^` ties it to the start of the error output, so
// nothing may be printed before it.
constexpr const char* kTransformMismatch =
    "^internal error: entered unreachable code: column does not hold `vesk_math::Transform3d`; archetype signature "
    "and storage disagree\n";

// The message names the type of the value being moved or inserted, not the type the receiving
// column holds.
TEST(StorageDeath, ColumnOfAnotherTypeStops) {
  EXPECT_DEATH(
      {
        Column<Transform3d> source;
        source.push_row({}, 1, 1, 1);
        Column<Slot<1>> other;
        source.move_row(0, other, 2);
      },
      kTransformMismatch);
  EXPECT_DEATH(
      {
        auto markers = ZstColumn::new_boxed<tests::Marker>();
        static_cast<ZstColumn&>(*markers).push_row(1, 1, 1);
        Column<Transform3d> other;
        markers->move_row(0, other, 2);
      },
      "^internal error: entered unreachable code: column does not hold `vesk_ecs::tests::Marker`; archetype "
      "signature and storage disagree\n");
  EXPECT_DEATH(
      {
        SparseSet set = set_of<Slot<1>>();
        set.insert(EntityId{0, 0}, Transform3d{}, 1);
      },
      kTransformMismatch);
}

// Both ids share index 10. The member of generation 0 still occupies the sparse entry when
// generation 1 arrives, so an entity's sparse fragments have to be removed before its index is
// used again.
TEST(StorageDeath, SparseMemberOfAnOlderGenerationStops) {
  EXPECT_DEATH(
      {
        SparseSet set = set_of<Transform3d>();
        set.insert(EntityId{10, 0}, Transform3d{}, 1);
        set.insert(EntityId{10, 1}, Transform3d{}, 2);
      },
      "^remove sparse fragments before recycling an entity slot\n");
}

TEST(StorageDeath, ArchetypeStops) {
  EXPECT_DEATH(
      {
        Fragments fragments = tests::ten_slots();
        Archetypes archetypes(fragments);
        archetypes.pair_mut(ArchetypeId{3}, ArchetypeId{3});
      },
      "^an archetype move needs two different archetypes: ArchetypeId\\(3\\) and ArchetypeId\\(3\\)\n");
  // The archetype holds ids 1 and 3, so asking for the column that id 2 added finds no match in
  // its signature.
  EXPECT_DEATH(
      {
        Fragments fragments = tests::ten_slots();
        Archetypes archetypes(fragments);
        added_column(archetypes[archetypes.get_or_create(std::vector<std::uint64_t>{1, 3}, fragments)], 2);
      },
      "^internal error: entered unreachable code: add edge leads to an archetype with the id\n");
  // Registered ids run from 0 to 9, so 10 is the first one past the end.
  EXPECT_DEATH(
      {
        Fragments fragments = tests::ten_slots();
        Archetypes archetypes(fragments);
        archetypes.get_or_create(std::vector<std::uint64_t>{10}, fragments);
      },
      "^index out of bounds: the len is 10 but the index is 10\n");
}

// Both limits are tested on either side. The entity check accepts 0xFFFFFFFE and stops at
// 0xFFFFFFFF; the archetype check accepts 0xFFFFFFFF and stops at 2^32, the first value that no
// longer fits 32 bits.
TEST(StorageDeath, LimitChecks) {
  check_entity_index_space(0xFFFFFFFEu);
  EXPECT_DEATH(check_entity_index_space(0xFFFFFFFFu), "^entity index space exhausted\n");
  check_archetype_space(0xFFFFFFFFu);
  EXPECT_DEATH(check_archetype_space(std::size_t{1} << 32), "^archetype space exhausted\n");
}

TEST(StorageDeath, RowsBeyondAColumnStop) {
  const auto three_rows = [] {
    auto column = std::make_unique<Column<Transform3d>>();
    for (int i = 0; i < 3; ++i) column->push_row({}, 1, 1, 1);
    return column;
  };
  EXPECT_DEATH(three_rows()->get(5), "^index out of bounds: the len is 3 but the index is 5\n");
  EXPECT_DEATH(three_rows()->changed_tick_at(5, 1), "^index out of bounds: the len is 3 but the index is 5\n");
  // Row 3 equals the length: setting a row cannot append one.
  EXPECT_DEATH(three_rows()->set_row(3, {}, 1), "^index out of bounds: the len is 3 but the index is 3\n");
  EXPECT_DEATH(three_rows()->swap_remove(5, 1), "^swap_remove index \\(is 5\\) should be < len \\(is 3\\)\n");
  // The argument is a chunk number. Three rows fit in the first chunk, so chunk 1 is already out
  // of range.
  EXPECT_DEATH(three_rows()->flush_chunk_ticks(1, 1), "^index out of bounds: the len is 1 but the index is 1\n");
  EXPECT_DEATH(Column<Transform3d>().swap_remove(0, 1), "^swap_remove index \\(is 0\\) should be < len \\(is 0\\)\n");
  EXPECT_DEATH(
      {
        SparseSet set = set_of<Transform3d>();
        set.swap_remove_dense(0);
      },
      "^index out of bounds: the len is 0 but the index is 0\n");
  EXPECT_DEATH(Entities().set_location(0, 0, 0), "^index out of bounds: the len is 0 but the index is 0\n");
}

// Zero-sized rows need a count but no room for values, so the test can set the count to SIZE_MAX
// directly; one more row would wrap it to 0.
TEST(StorageDeath, ZeroSizedRowCountOverflowStops) {
  EXPECT_DEATH(
      {
        auto column = ZstColumn::new_boxed<tests::Marker>();
        auto& markers = static_cast<ZstColumn&>(*column);
        markers.set_row_count_for_testing(SIZE_MAX);
        markers.push_row(1, 1, 1);
      },
      "^capacity overflow\n");
}

}  // namespace
}  // namespace vesk_ecs
