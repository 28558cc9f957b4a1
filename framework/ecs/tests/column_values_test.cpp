// How a column keeps the values themselves: each made and destroyed once, kept whole when growing
// fails, aligned as their type asks, and copied with room as the source had.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/ecs/column.h"
#include "framework/ecs/tests/test_fragments.h"

namespace vesk_ecs::tests {

// A value that owns memory and counts the instances alive. While armed, its copy fails after a
// given number more succeed, or its move fails; its move is not noexcept, as a type's may be.
struct Tracked {
  explicit Tracked(int v) : value(std::make_unique<int>(v)) { ++live; }
  Tracked(const Tracked& other) : value(std::make_unique<int>(*other.value)) {
    if (copies_before_failure == 0) throw std::runtime_error("copy failed");
    if (copies_before_failure > 0) --copies_before_failure;
    ++live;
  }
  Tracked(Tracked&& other) {
    if (moves_fail) throw std::runtime_error("move failed");
    value = std::move(other.value);
    ++live;
  }
  Tracked& operator=(const Tracked& other) {
    value = std::make_unique<int>(*other.value);
    return *this;
  }
  Tracked& operator=(Tracked&& other) noexcept {
    value = std::move(other.value);
    return *this;
  }
  ~Tracked() { --live; }

  std::unique_ptr<int> value;
  static inline int live = 0;
  // -1: copies never fail.
  static inline int copies_before_failure = -1;
  static inline bool moves_fail = false;
};

// Aligned beyond what the allocator gives without being asked. It owns a string, so that calls take
// it by reference: a by-value parameter of this alignment draws an ABI note from the compiler.
struct alignas(64) Wide {
  float value = 0.0f;
  std::string label;
};

}  // namespace vesk_ecs::tests

template <>
struct vesk::TypeName<vesk_ecs::tests::Tracked> : vesk::NamedAs<"vesk_ecs::tests::Tracked"> {};
template <>
struct vesk::TypeName<vesk_ecs::tests::Wide> : vesk::NamedAs<"vesk_ecs::tests::Wide"> {};

namespace vesk_ecs {
namespace {

using tests::Slot;
using tests::Tracked;
using tests::Wide;

TEST(ColumnValues, EveryValueIsDestroyedOnceThroughGrowthRemovalsMovesACopyAndAClear) {
  Tracked::live = 0;
  {
    Column<Tracked> column;
    Column<Tracked> moved_to;
    for (int i = 0; i < 600; ++i) column.push_row(Tracked(i), 1, 1, 1);
    EXPECT_EQ(Tracked::live, 600);
    for (int i = 0; i < 100; ++i) column.swap_remove(static_cast<std::size_t>(i) * 5 % column.len(), 2);
    for (int i = 0; i < 100; ++i) {
      EXPECT_NE(column.take_row(static_cast<std::size_t>(i) * 3 % column.len(), 2).value, nullptr);
    }
    for (int i = 0; i < 100; ++i) column.move_row(static_cast<std::size_t>(i) * 7 % column.len(), moved_to, 2);
    EXPECT_EQ(Tracked::live, 400);
    {
      const Column<Tracked> copy = column;
      EXPECT_EQ(Tracked::live, 700);
    }
    EXPECT_EQ(Tracked::live, 400);
    column.clear();
    EXPECT_EQ(Tracked::live, 100);
  }
  EXPECT_EQ(Tracked::live, 0);
}

// Growing moves the values only when their move cannot fail, else copies them: a copy that fails
// partway leaves every row as it was, and a move that would fail is never made.
TEST(ColumnValues, GrowthCopiesValuesWhoseMoveMayFailAndAFailedCopyKeepsEveryRow) {
  struct Case {
    const char* name;
    int copies_before_failure;
    bool moves_fail;
    bool grows;
  };
  for (const Case& c : {Case{"the sixth copy fails", 5, false, false}, Case{"moves fail", -1, true, true}}) {
    SCOPED_TRACE(c.name);
    Tracked::live = 0;
    Column<Tracked> column;
    for (int i = 0; i < 8; ++i) column.push_row(Tracked(i), static_cast<Tick>(i), static_cast<Tick>(10 + i), 20);
    Tracked::copies_before_failure = c.copies_before_failure;
    Tracked::moves_fail = c.moves_fail;
    bool failed = false;
    try {
      column.reserve_rows(64);
    } catch (const std::runtime_error&) {
      failed = true;
    }
    Tracked::copies_before_failure = -1;
    Tracked::moves_fail = false;
    EXPECT_EQ(failed, !c.grows);
    ASSERT_EQ(column.len(), 8u);
    for (std::size_t row = 0; row < 8; ++row) {
      ASSERT_NE(column.data()[row].value, nullptr);
      EXPECT_EQ(*column.data()[row].value, static_cast<int>(row));
      EXPECT_EQ(column.added_ticks()[row], row);
      EXPECT_EQ(column.changed_ticks()[row], 10 + row);
    }
    EXPECT_EQ(Tracked::live, 8);
    for (int i = 8; i < 300; ++i) column.push_row(Tracked(i), 1, 1, 20);
    EXPECT_EQ(*column.data()[299].value, 299);
  }
}

TEST(ColumnValues, OverAlignedValuesStayAlignedThroughGrowthMovesAndACopy) {
  const auto misaligned = [](const Column<Wide>& column) {
    return reinterpret_cast<std::uintptr_t>(column.data().data()) % alignof(Wide) != 0;
  };
  Column<Wide> column;
  Column<Wide> moved_to;
  int misaligned_buffers = 0;
  for (int i = 0; i < 600; ++i) {
    column.push_row({static_cast<float>(i), "a label long enough to be kept on the heap"}, 1, 1, 1);
    misaligned_buffers += misaligned(column);
  }
  for (int i = 0; i < 300; ++i) {
    column.move_row(0, moved_to, 2);
    misaligned_buffers += misaligned(moved_to);
  }
  const Column<Wide> copy = column;
  misaligned_buffers += misaligned(copy);
  EXPECT_EQ(misaligned_buffers, 0);
  EXPECT_EQ(moved_to.data()[0].value, 0.0f);
  EXPECT_EQ(copy.data()[0].value, column.data()[0].value);
  EXPECT_EQ(copy.data()[299].value, column.data()[299].value);
}

// A copy has the room its source had: rows appended to it past the source's last chunk, and
// removed again, leave it as the same on the source leaves that.
TEST(ColumnValues, ACopyTakesRowsPastItsSourcesLastChunkAsTheSourceDoes) {
  Column<Slot<0>> source;
  for (int i = 0; i < 300; ++i) source.push_row({static_cast<float>(i)}, 1, 1, 1);
  while (source.len() > 250) source.swap_remove(source.len() - 1, 2);
  Column<Slot<0>> copy = source;
  for (Column<Slot<0>>* column : {&source, &copy}) {
    for (int i = 0; i < 20; ++i) column->push_row({static_cast<float>(1000 + i)}, 3, 3, 3);
    column->swap_remove(0, 4);
  }
  ASSERT_EQ(copy.len(), source.len());
  for (std::size_t row = 0; row < source.len(); ++row) {
    EXPECT_EQ(copy.data()[row].value, source.data()[row].value);
    EXPECT_EQ(copy.added_ticks()[row], source.added_ticks()[row]);
    EXPECT_EQ(copy.changed_ticks()[row], source.changed_ticks()[row]);
  }
  ASSERT_EQ(copy.chunk_states().size(), 2u);
  EXPECT_EQ(std::vector<Tick>(copy.chunk_added_max().begin(), copy.chunk_added_max().end()),
            std::vector<Tick>(source.chunk_added_max().begin(), source.chunk_added_max().end()));
  EXPECT_EQ(std::vector<Tick>(copy.chunk_changed_max().begin(), copy.chunk_changed_max().end()),
            std::vector<Tick>(source.chunk_changed_max().begin(), source.chunk_changed_max().end()));
}

}  // namespace
}  // namespace vesk_ecs
