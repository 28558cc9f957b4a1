#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <thread>
#include <type_traits>

#include "framework/audio/ring/spsc_ring.h"

namespace vesk_audio {
namespace {

TEST(SpscRingTest, PushHandsTheValueBackWhenFullAndPopReportsEmpty) {
  auto [producer, consumer] = make_spsc_ring<std::unique_ptr<int>>(2);
  EXPECT_FALSE(consumer.pop().has_value());
  EXPECT_TRUE(producer.push(std::make_unique<int>(1)).has_value());
  EXPECT_TRUE(producer.push(std::make_unique<int>(2)).has_value());
  auto refused = producer.push(std::make_unique<int>(3));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(*refused.error(), 3);  // the caller still owns it
  EXPECT_EQ(**consumer.pop(), 1);
  EXPECT_TRUE(producer.push(std::make_unique<int>(4)).has_value());
  EXPECT_EQ(**consumer.pop(), 2);
  EXPECT_EQ(**consumer.pop(), 4);
  EXPECT_FALSE(consumer.pop().has_value());
}

TEST(SpscRingTest, ChunksSplitAtTheEndOfTheStorageAndReportWhatIsThere) {
  auto [producer, consumer] = make_spsc_ring<int>(5);
  // Walk the positions past the end of the storage and past 2C several times.
  int next = 0;
  int expected = 0;
  for (int round = 0; round < 7; ++round) {
    auto regions = producer.write_chunk(3);
    ASSERT_TRUE(regions.has_value());
    EXPECT_EQ(regions->first.size() + regions->second.size(), 3u);
    for (int& v : regions->first) v = next++;
    for (int& v : regions->second) v = next++;
    producer.commit(3);

    auto too_many = producer.write_chunk(3);
    ASSERT_FALSE(too_many.has_value());
    EXPECT_EQ(too_many.error(), 2u);
    auto too_few = consumer.read_chunk(4);
    ASSERT_FALSE(too_few.has_value());
    EXPECT_EQ(too_few.error(), 3u);

    auto read = consumer.read_chunk(3);
    ASSERT_TRUE(read.has_value());
    for (int v : read->first) EXPECT_EQ(v, expected++);
    for (int v : read->second) EXPECT_EQ(v, expected++);
    consumer.release(3);
  }
  // The third round started at slot 1 and the fourth at slot 4: a split must have happened.
  EXPECT_EQ(next, 21);
}

TEST(SpscRingTest, FillsToCapacityExactly) {
  auto [producer, consumer] = make_spsc_ring<int>(4);
  EXPECT_EQ(producer.free_slots(), 4u);
  auto regions = producer.write_chunk(4);
  ASSERT_TRUE(regions.has_value());
  producer.commit(4);
  EXPECT_EQ(producer.free_slots(), 0u);
  EXPECT_FALSE(producer.push(9).has_value());
  EXPECT_TRUE(consumer.read_chunk(4).has_value());
}

// The storage behind a ring whose capacity is not a power of two has more slots than that; a push
// is still refused only once `capacity` elements are held, and the free count agrees, also after
// the positions have gone round the storage several times.
TEST(SpscRingTest, PushesAreRefusedExactlyAtCapacity) {
  for (const std::uint64_t capacity : {1u, 3u, 4095u, 4097u}) {
    auto [producer, consumer] = make_spsc_ring<std::uint32_t>(capacity);
    const std::uint64_t drain = capacity / 2 + 1;
    std::uint32_t pushed = 0;
    std::uint32_t popped = 0;
    std::uint64_t wrong = 0;
    for (int round = 0; round < 6; ++round) {
      std::uint64_t accepted = 0;
      for (; producer.push(pushed); ++pushed) ++accepted;
      EXPECT_EQ(accepted, round == 0 ? capacity : drain) << capacity;
      EXPECT_EQ(producer.free_slots(), 0u) << capacity;
      for (std::uint64_t k = 0; k < drain; ++k) {
        auto item = consumer.pop();
        ASSERT_TRUE(item.has_value()) << capacity;
        wrong += *item != popped++;
      }
      EXPECT_EQ(producer.free_slots(), drain) << capacity;
    }
    EXPECT_EQ(wrong, 0u) << capacity;
  }
}

TEST(SpscRingTest, EitherEndMayBeDroppedFirst) {
  // Under the sanitizer build a leak or a double free fails this.
  {
    auto [producer, consumer] = make_spsc_ring<std::unique_ptr<int>>(3);
    (void)producer.push(std::make_unique<int>(7));
    { auto gone = std::move(producer); }
    EXPECT_EQ(**consumer.pop(), 7);
  }
  {
    auto [producer, consumer] = make_spsc_ring<std::unique_ptr<int>>(3);
    (void)producer.push(std::make_unique<int>(7));
    { auto gone = std::move(consumer); }
    EXPECT_EQ(producer.free_slots(), 2u);
  }
}

// A wide element: a cache line and more per slot.
struct WideItem {
  std::uint64_t value = 0;
  char fill[72] = {};
};

// Fills the ring whole, then pops it a little at a time while refilling, so that pops which
// learn of many items at once start at every slot, also near the end of the storage; each pop
// must still give the next item.
template <class T>
void pops_from_a_full_ring_keep_their_order(std::uint64_t capacity) {
  auto [producer, consumer] = make_spsc_ring<T>(capacity);
  std::uint64_t pushed = 0;
  std::uint64_t popped = 0;
  std::uint64_t wrong = 0;
  const auto make = [](std::uint64_t n) {
    T item{};
    if constexpr (std::is_same_v<T, WideItem>) {
      item.value = n;
    } else {
      item = static_cast<T>(n);
    }
    return item;
  };
  const auto value_of = [](const T& item) -> std::uint64_t {
    if constexpr (std::is_same_v<T, WideItem>) {
      return item.value;
    } else {
      return item;
    }
  };
  for (std::uint64_t round = 0; round < 3 * capacity; ++round) {
    while (producer.push(make(pushed))) ++pushed;
    for (std::uint64_t k = 0; k < 1 + round % 5; ++k) {
      auto item = consumer.pop();
      ASSERT_TRUE(item.has_value());
      wrong += value_of(*item) != value_of(make(popped++));
    }
  }
  while (auto item = consumer.pop()) wrong += value_of(*item) != value_of(make(popped++));
  EXPECT_EQ(popped, pushed);
  EXPECT_EQ(wrong, 0u);
}

TEST(SpscRingTest, PopsFromAFullRingKeepTheirOrderForNarrowAndWideItems) {
  pops_from_a_full_ring_keep_their_order<std::uint8_t>(300);
  pops_from_a_full_ring_keep_their_order<std::uint64_t>(61);
  pops_from_a_full_ring_keep_their_order<WideItem>(13);
}

// Pops may hand out elements taken from the storage a line at a time. Chunk reads between them
// release some of those or more, with the ring refilled before each step, so a pop that gave an
// element already released, or the old content of a refilled slot, breaks the order.
template <class T>
void pops_and_chunk_reads_interleaved_keep_their_order(std::uint64_t capacity) {
  struct Step {
    std::uint64_t pops;
    std::uint64_t chunk;
  };
  constexpr Step kSteps[] = {{1, 1}, {1, 5}, {2, 3}, {1, 12}, {0, 7}, {5, 1}, {3, 2}};
  auto [producer, consumer] = make_spsc_ring<T>(capacity);
  std::uint64_t pushed = 0;
  std::uint64_t taken = 0;
  std::uint64_t wrong = 0;
  for (int round = 0; round < 40; ++round) {
    for (const Step& step : kSteps) {
      while (producer.push(static_cast<T>(pushed))) ++pushed;
      for (std::uint64_t k = 0; k < step.pops; ++k) {
        auto item = consumer.pop();
        ASSERT_TRUE(item.has_value());
        wrong += *item != static_cast<T>(taken++);
      }
      auto regions = consumer.read_chunk(step.chunk);
      ASSERT_TRUE(regions.has_value());
      for (T v : regions->first) wrong += v != static_cast<T>(taken++);
      for (T v : regions->second) wrong += v != static_cast<T>(taken++);
      consumer.release(step.chunk);
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// Twelve bytes: some slots straddle the end of a line, so no whole one lies before it.
struct StraddlingItem {
  StraddlingItem() = default;
  explicit StraddlingItem(std::uint64_t v) : value(static_cast<std::uint32_t>(v)) {}
  bool operator==(const StraddlingItem&) const = default;
  std::uint32_t value = 0;
  std::uint32_t fill[2] = {};
};

TEST(SpscRingTest, PopsAndChunkReadsInterleavedKeepTheirOrder) {
  pops_and_chunk_reads_interleaved_keep_their_order<std::uint64_t>(13);
  pops_and_chunk_reads_interleaved_keep_their_order<std::uint8_t>(150);
  pops_and_chunk_reads_interleaved_keep_their_order<StraddlingItem>(37);
}

// A consumer close behind the producer finds lines only partly written, and its copies of a line
// must never hand out an element the producer wrote after they were taken. Bursts of pushes and
// pops of different sizes move the read position into and across lines, and round the storage's
// end.
template <class T>
void pops_trailing_the_pushes_keep_their_order(std::uint64_t capacity) {
  struct Burst {
    std::uint64_t pushes;
    std::uint64_t pops;
  };
  constexpr Burst kBursts[] = {{1, 1}, {3, 2}, {2, 3}, {9, 4}, {1, 6}, {17, 9}, {5, 8}, {0, 1}, {40, 30}, {2, 14}};
  auto [producer, consumer] = make_spsc_ring<T>(capacity);
  std::uint64_t pushed = 0;
  std::uint64_t taken = 0;
  std::uint64_t wrong = 0;
  for (int round = 0; round < 30; ++round) {
    for (const Burst& burst : kBursts) {
      for (std::uint64_t k = 0; k < burst.pushes; ++k) {
        ASSERT_TRUE(producer.push(static_cast<T>(pushed)).has_value());
        ++pushed;
      }
      for (std::uint64_t k = 0; k < burst.pops && taken < pushed; ++k) {
        auto item = consumer.pop();
        ASSERT_TRUE(item.has_value());
        wrong += *item != static_cast<T>(taken++);
      }
    }
    while (taken < pushed) {
      auto item = consumer.pop();
      ASSERT_TRUE(item.has_value());
      wrong += *item != static_cast<T>(taken++);
    }
    EXPECT_FALSE(consumer.pop().has_value());
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(SpscRingTest, PopsTrailingThePushesKeepTheirOrder) {
  pops_trailing_the_pushes_keep_their_order<std::uint64_t>(100);
  pops_trailing_the_pushes_keep_their_order<std::uint8_t>(77);
  pops_trailing_the_pushes_keep_their_order<std::uint32_t>(64);
}

// Plain but move-only: such an element is handed over by moves alone.
struct MoveOnlyToken {
  MoveOnlyToken() = default;
  explicit MoveOnlyToken(int v) : value(v) {}
  MoveOnlyToken(MoveOnlyToken&&) = default;
  MoveOnlyToken& operator=(MoveOnlyToken&&) = default;
  int value = 0;
};

// Far enough behind, the consumer copies two lines at a time: the same order holds in rings deep
// enough for that, for elements of several widths and at capacities that are not a power of two.
TEST(SpscRingTest, PopsFromADeepRingKeepTheirOrder) {
  pops_from_a_full_ring_keep_their_order<std::uint64_t>(200);
  pops_from_a_full_ring_keep_their_order<std::uint16_t>(1100);
  pops_from_a_full_ring_keep_their_order<float>(700);
}

TEST(SpscRingTest, MoveOnlyPlainItemsPass) {
  auto [producer, consumer] = make_spsc_ring<MoveOnlyToken>(3);
  for (int v = 0; v < 7; ++v) {
    ASSERT_TRUE(producer.push(MoveOnlyToken(v)).has_value());
    auto item = consumer.pop();
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->value, v);
  }
}

// Moved with items in flight and copies taken ahead, each end carries on where it was: the new
// producer still sees the ring's free slots and the new consumer hands out what the old one had
// taken ahead before it reads on.
TEST(SpscRingTest, EndsMovedMidStreamCarryOn) {
  auto [producer, consumer] = make_spsc_ring<std::uint64_t>(16);
  std::uint64_t next = 0;
  while (next < 10) ASSERT_TRUE(producer.push(next++).has_value());
  EXPECT_EQ(consumer.pop(), std::optional<std::uint64_t>(0));
  RingConsumer<std::uint64_t> moved_consumer(std::move(consumer));
  RingProducer<std::uint64_t> moved_producer;
  moved_producer = std::move(producer);
  while (moved_producer.push(next).has_value()) ++next;
  EXPECT_EQ(next, 17u);
  for (std::uint64_t expected = 1; expected < next; ++expected) {
    EXPECT_EQ(moved_consumer.pop(), std::optional<std::uint64_t>(expected));
  }
  EXPECT_FALSE(moved_consumer.pop().has_value());
}

// The ends moved from had room and items to hand out when they were moved: using them is still
// caught, not a write or a read through storage they no longer hold.
TEST(SpscRingDeathTest, AnEndUsedAfterItWasMovedFromIsMisuse) {
  auto [producer, consumer] = make_spsc_ring<std::uint64_t>(16);
  for (std::uint64_t v = 0; v < 3; ++v) ASSERT_TRUE(producer.push(v).has_value());
  ASSERT_TRUE(consumer.pop().has_value());
  const auto new_producer = std::move(producer);
  const auto new_consumer = std::move(consumer);
  EXPECT_DEATH((void)producer.push(3), "vesk_audio::SpscRing: producer used after it was moved from");
  EXPECT_DEATH((void)consumer.pop(), "vesk_audio::SpscRing: consumer used after it was moved from");
}

// Moved from by assignment, into ends that held a ring of their own, the same: the ends assigned
// from are caught, and the ring the others let go of is freed (a leak under the sanitizer build).
TEST(SpscRingDeathTest, AnEndUsedAfterItWasAssignedFromIsMisuse) {
  auto [producer, consumer] = make_spsc_ring<std::uint64_t>(16);
  for (std::uint64_t v = 0; v < 3; ++v) ASSERT_TRUE(producer.push(v).has_value());
  ASSERT_TRUE(consumer.pop().has_value());
  auto [new_producer, new_consumer] = make_spsc_ring<std::uint64_t>(4);
  new_producer = std::move(producer);
  new_consumer = std::move(consumer);
  EXPECT_DEATH((void)producer.push(3), "vesk_audio::SpscRing: producer used after it was moved from");
  EXPECT_DEATH((void)consumer.pop(), "vesk_audio::SpscRing: consumer used after it was moved from");
}

TEST(SpscRingDeathTest, AZeroCapacityIsMisuse) {
  EXPECT_DEATH(make_spsc_ring<int>(0), "vesk_audio::SpscRing: capacity must be at least 1");
}

// A capacity no memory holds is refused before the storage's power of two above it is worked out,
// which past 2^63 would not fit in a position.
TEST(SpscRingDeathTest, ACapacityPastTwoToTheSixtySecondIsMisuse) {
  EXPECT_DEATH(make_spsc_ring<int>((std::uint64_t{1} << 62) + 1), "vesk_audio::SpscRing: capacity too large");
}

// Under the limit, a capacity may still need more bytes of slots than a size counts: the ring is
// then refused as an allocation too large, as one the memory cannot hold would be.
TEST(SpscRingTest, SlotsWhoseBytesOverflowASizeAreABadAllocation) {
  EXPECT_THROW(make_spsc_ring<std::uint32_t>(std::uint64_t{1} << 62), std::bad_alloc);
  EXPECT_THROW(make_spsc_ring<WideItem>((std::uint64_t{1} << 59) + 1), std::bad_alloc);
}

// Ten million items keep this a real two-thread stress, in the sanitizer builds too: the ring's
// races are what ThreadSanitizer is there to look for, and the run takes seconds there (two to
// eight on a loaded machine).
constexpr std::uint64_t kItems = 10'000'000;

TEST(SpscRingTest, ItemsPassInOrderBetweenTwoThreads) {
  auto [producer, consumer] = make_spsc_ring<std::uint64_t>(1000);
  std::thread writer([&producer] {
    std::uint64_t next = 0;
    while (next < kItems) {
      // Mix single pushes and chunks so both paths race with the reader.
      if (next % 3 == 0) {
        if (producer.push(next)) ++next;
        continue;
      }
      const std::uint64_t want = std::min<std::uint64_t>(17, kItems - next);
      auto regions = producer.write_chunk(want);
      if (!regions) continue;
      for (auto& v : regions->first) v = next++;
      for (auto& v : regions->second) v = next++;
      producer.commit(want);
    }
  });
  std::uint64_t expected = 0;
  std::uint64_t out_of_order = 0;
  while (expected < kItems) {
    if (expected % 2 == 0) {
      if (auto v = consumer.pop()) out_of_order += *v != expected++;
      continue;
    }
    auto regions = consumer.read_chunk(1);
    if (!regions) continue;
    out_of_order += regions->first[0] != expected++;
    consumer.release(1);
  }
  writer.join();
  EXPECT_EQ(out_of_order, 0u);
  EXPECT_FALSE(consumer.pop().has_value());
}

// A consumer that only pops gives slots back by its pops alone, so each must publish its reads of
// them (the copies taken ahead included) before the producer may write there again; a chunk
// release between them would publish them for it, which is why this is a test of its own. When the
// capacity is the storage's power of two, the slot given back is the very next one the producer
// writes, and a ring smaller than a line never fills a whole line to copy.
template <class T>
void items_pass_in_order_between_two_threads_by_pops_alone(std::uint64_t capacity, std::uint64_t popped) {
  auto [producer, consumer] = make_spsc_ring<T>(capacity);
  std::thread writer([&producer, popped] {
    for (std::uint64_t next = 0; next < popped;) {
      if (producer.push(static_cast<T>(next))) ++next;
    }
  });
  std::uint64_t expected = 0;
  std::uint64_t out_of_order = 0;
  while (expected < popped) {
    if (auto v = consumer.pop()) out_of_order += *v != static_cast<T>(expected++);
  }
  writer.join();
  EXPECT_EQ(out_of_order, 0u);
}

TEST(SpscRingTest, ItemsPassInOrderBetweenTwoThreadsByPopsAlone) {
  items_pass_in_order_between_two_threads_by_pops_alone<std::uint64_t>(100, 1'000'000);
  items_pass_in_order_between_two_threads_by_pops_alone<std::uint64_t>(4, 200'000);
  items_pass_in_order_between_two_threads_by_pops_alone<std::uint8_t>(32, 200'000);
}

}  // namespace
}  // namespace vesk_audio
