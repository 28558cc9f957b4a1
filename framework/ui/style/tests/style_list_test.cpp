#include <bit>
#include <cmath>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/alloc/count_allocations.h"
#include "framework/ui/style/style.h"
#include "framework/ui/style/style_equality.h"
#include "framework/ui/style/tests/style_samples.h"
#include "framework/ui/tests/special_floats.h"

namespace {

using namespace vesk_ui;
using style_testing::TestMotion;

// A style holding the given ids, each with its sample value.
template <PropertyId... Ids>
Style style_with() {
  std::vector<EntryRef> entries;
  (entries.push_back(EntryRef::make(StyleProperty::make<Ids>(style_testing::sample_of<Ids>()))), ...);
  return Style::new_style_arc(std::move(entries));
}

using vesk_ui_test_floats::bits;

TEST(StyleList, FindGivesTheIndexOrTheInsertionPoint) {
  const Style empty = Style::new_style_arc({});
  for (int id = 0; id < 96; ++id) EXPECT_EQ(Style::find(empty.entries(), static_cast<PropertyId>(id)), (Style::Found{false, 0}));
  const Style three = style_with<4, 11, 61>();
  struct Case {
    PropertyId id;
    Style::Found expected;
  };
  for (const Case& c : {Case{50, {false, 2}}, Case{61, {true, 2}}, Case{95, {false, 3}}, Case{0, {false, 0}},
                        Case{4, {true, 0}}, Case{11, {true, 1}}, Case{5, {false, 1}}}) {
    EXPECT_EQ(Style::find(three.entries(), c.id), c.expected) << int(c.id);
  }
  // Every id of a full list is found at its own place, and every gap of a sparse one is right.
  std::vector<EntryRef> all;
  for (int id = 0; id < 96; id += 2) {
    all.push_back(EntryRef::make(StyleProperty::mismatched_for_testing(static_cast<PropertyId>(id), {})));
  }
  for (int id = 0; id < 96; ++id) {
    const Style::Found found = Style::find(all, static_cast<PropertyId>(id));
    EXPECT_EQ(found, (Style::Found{id % 2 == 0, static_cast<std::size_t>((id + 1) / 2)})) << id;
  }
}

TEST(StyleList, SettersRemoveTheEmptyValueAndStoreTheRest) {
  Style style = Style::new_style_arc({});
  style.set_padding({1.0f, 0.0f, 0.0f, 0.0f});
  ASSERT_EQ(style.size(), 1u);
  style.set_padding({0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_TRUE(style.empty());
  style.set_padding({-0.0f, 0.0f, 0.0f, 0.0f});
  ASSERT_EQ(style.size(), 1u);
  EXPECT_EQ(bits(style.padding()[0]), bits(-0.0f));

  style.set_height(0.0f);
  ASSERT_TRUE(style.height().has_value());
  EXPECT_EQ(bits(*style.height()), 0u);

  style.set_width(3.0f);
  ASSERT_TRUE(style.width().has_value());
  style.set_width(std::nullopt);
  EXPECT_FALSE(style.width().has_value());
  EXPECT_EQ(style.size(), 2u);  // padding and height

  // An empty value where nothing is stored leaves the list as it was, shared or not.
  const Style copy = style;
  style.set_width(std::nullopt);
  style.set_gap(0.0f);
  style.set_background(ColorValue{});
  style.set_family("");
  style.set_wrap(false);
  style.set_grid_placement(std::nullopt);
  style.set_prop_89(Transform2d{});
  EXPECT_TRUE(style.shares_list_with(copy));
  // The listed exceptions: these store what looks like an empty value.
  style.set_prop_64(0.0f);
  EXPECT_EQ(style.opacity(), OptionalFloat(0.0f));
  Transform2d turned;
  turned.rotation = -0.0f;
  style.set_prop_89(turned);
  EXPECT_EQ(bits(style.transform().rotation), bits(-0.0f));
}

TEST(StyleList, EmptyStyleReadsTheDefaults) {
  const Style style = Style::shared_empty();
  EXPECT_FALSE(style.height().has_value());
  EXPECT_EQ(style.image_tint(), (ImageTint{{1.0f, 1.0f, 1.0f, 1.0f}}));
  EXPECT_EQ(style.prop_46(), 2);
  EXPECT_EQ(&style.direction(), &style.prop_46());
  EXPECT_EQ(style.transform(), (Transform2d{{0.0f, 0.0f}, {0.5f, 0.5f}, 0.0f, 1.0f}));
  EXPECT_EQ(style.stack_align(), 255);
  EXPECT_EQ(style.role(), 255);
  EXPECT_EQ(style.prop_68(), 2);
  // A read of an absent property is a reference into the one shared default record, and no read
  // allocates.
  EXPECT_EQ(&style.prop_61(), &ComputedStyle::shared_default().box_style);
  Style some = Style::new_style_arc({});
  some.set_family("Inter");
  some.set_gap(3.0f);
  vesk_testing::CountAllocations counting;
  EXPECT_EQ(some.family(), "Inter");
  EXPECT_EQ(some.gap(), 3.0f);
  EXPECT_FALSE(some.label().has_value());
  EXPECT_TRUE(some.effects().empty());
  some.update_width(std::nullopt);
  EXPECT_EQ(counting.counts().allocations, 0u);
}

TEST(StyleList, WritesThroughOneCopyLeaveTheOther) {
  Style first = Style::new_style_arc({});
  first.set_gap(4.0f);
  first.set_radius(2.0f);
  Style second = first;
  EXPECT_TRUE(second.shares_list_with(first));
  second.set_gap(8.0f);
  EXPECT_FALSE(second.shares_list_with(first));
  EXPECT_EQ(first.gap(), 4.0f);
  EXPECT_EQ(second.gap(), 8.0f);
  // The untouched radius entry is one entry held by both lists.
  EXPECT_EQ(first.entries()[1].identity(), second.entries()[1].identity());
  EXPECT_EQ(first.entries()[1].use_count(), 2u);
  EXPECT_NE(first.entries()[0].identity(), second.entries()[0].identity());

  // A setter makes a new entry each time, even for the same value.
  const void* before = second.entries()[0].identity();
  const EntryRef keep = second.entries()[0];  // keeps the old block alive, so its address is not reused
  second.set_gap(8.0f);
  EXPECT_NE(second.entries()[0].identity(), before);
}

TEST(StyleList, UpdatesWriteOnlyWhenTheValueChanges) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  Style style = Style::new_style_arc({});
  style.set_width(1.0f);
  Style copy = style;
  style.update_width(1.0f);
  EXPECT_TRUE(style.shares_list_with(copy));
  style.set_width(0.0f);
  copy = style;
  style.update_width(-0.0f);
  EXPECT_FALSE(style.shares_list_with(copy));
  EXPECT_EQ(bits(*style.width()), bits(-0.0f));
  style.set_width(kNaN);
  copy = style;
  style.update_width(kNaN);
  EXPECT_TRUE(style.shares_list_with(copy));
  style.update_padding({});
  style.update_opacity(kNaN);
  EXPECT_FALSE(style.shares_list_with(copy));
  copy = style;
  style.update_opacity(kNaN);
  EXPECT_TRUE(style.shares_list_with(copy));

  // Colour values are compared only for both being unset: an equal literal is written again.
  const ColorValue red = ColorValue::fixed({1.0f, 0.0f, 0.0f, 1.0f});
  style.set_background(red);
  copy = style;
  style.update_background(red);
  EXPECT_FALSE(style.shares_list_with(copy));
  Style bare = Style::new_style_arc({});
  copy = bare;
  bare.update_background(ColorValue{});
  bare.set_states({});
  bare.set_theme(nullptr);
  bare.update_grid_placement(std::nullopt);
  bare.update_label(std::nullopt);
  bare.update_table_column_widths({});
  EXPECT_TRUE(bare.shares_list_with(copy));

  // Direction is stored even when it is the default, and never removed.
  bare.update_direction(2);
  EXPECT_TRUE(bare.shares_list_with(copy));
  bare.update_direction(1);
  bare.update_direction(2);
  EXPECT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare.prop_46(), 2);

  bare.ensure_clip();
  copy = bare;
  bare.ensure_clip();
  EXPECT_TRUE(bare.shares_list_with(copy));
  EXPECT_TRUE(bare.clip());
}

TEST(StyleList, GetOrInsertStartsFromTheEmptyValueAndCopiesASharedEntry) {
  set_element_motion_factory([] { return std::make_unique<TestMotion>(11); });
  Style style = Style::new_style_arc({});
  EXPECT_EQ(bits(style.font_size_mut()), 0u);
  EXPECT_TRUE(style.prop_81_mut().empty());
  EXPECT_EQ(style.text_input_mut(), Boxed<InputSpec>(InputSpec{}));
  EXPECT_FALSE(style.states_mut().has_value());
  EXPECT_EQ(style.a11y_state_mut(), A11yState{});
  EXPECT_EQ(style.prop_90_mut(), ElementMotionBox(std::make_unique<TestMotion>(11)));
  EXPECT_EQ(style.theme_mut(), nullptr);
  EXPECT_EQ(style.size(), 7u);
  set_element_motion_factory(nullptr);
  Style plain = Style::new_style_arc({});
  EXPECT_FALSE(plain.prop_90_mut().has_value());

  style.font_size_mut() = 14.0f;
  style.prop_81_mut().push_back({"data-x", "1"});
  const Style other = style;
  style.font_size_mut() = 18.0f;
  style.prop_81_mut().push_back({"data-y", "2"});
  style.theme_mut() = style_testing::test_theme();
  EXPECT_EQ(other.font_size(), 14.0f);
  EXPECT_EQ(other.attributes().size(), 1u);
  EXPECT_EQ(other.theme(), nullptr);
  EXPECT_EQ(style.font_size(), 18.0f);
  EXPECT_EQ(style.attributes().size(), 2u);
  EXPECT_EQ(style.theme(), style_testing::test_theme());
  // Written in place: when the list and the entry are held alone, no new entry is made.
  const void* entry = style.entries()[0].identity();
  style.font_size_mut() = 20.0f;
  EXPECT_EQ(style.entries()[0].identity(), entry);
}

// The records too large to sit in an entry are held apart from it: entries stay small, and those
// records still read, compare and copy by value.
TEST(StyleList, RecordsHeldApartReadCompareAndCopyByValue) {
  static_assert(sizeof(StyleProperty) <= 72);
  Style style = Style::new_style_arc({});
  BoxStyle box;
  box.position = PositionMode::Cover;
  style.put<61>(box);
  style.a11y_state_mut().controls = "list";
  EXPECT_EQ(style.box_style().position, PositionMode::Cover);

  const Style other = style;
  style.a11y_state_mut().controls = "menu";
  EXPECT_EQ(other.semantics().controls, "list");
  EXPECT_EQ(style.semantics().controls, "menu");

  // Entries made apart compare by their records, not by where the records are held.
  const StyleProperty same = StyleProperty::make<61>(box);
  box.position = PositionMode::Relative;
  const StyleProperty changed = StyleProperty::make<61>(box);
  EXPECT_TRUE(style_entries_equal(*other.entries()[0], same));
  EXPECT_FALSE(style_entries_equal(*other.entries()[0], changed));
  const StyleProperty copy = same;
  EXPECT_NE(&copy.get<61>(), &same.get<61>());
  EXPECT_TRUE(style_entries_equal(copy, same));
}

TEST(StyleList, PresetsAreSharedAndCopiesWriteAside) {
  const Style fill = Style::fill_preset();
  EXPECT_TRUE(fill.shares_list_with(Style::fill_preset()));
  EXPECT_EQ(fill.flex(), 1.0f);
  EXPECT_EQ(fill.size(), 1u);
  const Style clipped = Style::clipped_fill_preset();
  EXPECT_TRUE(clipped.shares_list_with(Style::clipped_fill_preset()));
  EXPECT_TRUE(clipped.clip());
  EXPECT_EQ(clipped.flex(), 1.0f);
  Style icon = Style::icon_preset();
  EXPECT_EQ(icon.width(), OptionalFloat(20.0f));
  EXPECT_EQ(icon.height(), OptionalFloat(20.0f));
  icon.set_width(32.0f);
  EXPECT_EQ(Style::icon_preset().width(), OptionalFloat(20.0f));
  // Threads see the same preset block.
  const void* seen = nullptr;
  std::thread([&] { seen = Style::fill_preset().entries().data(); }).join();
  EXPECT_EQ(seen, fill.entries().data());
}

TEST(StyleList, SharedEmptyIsPerThreadAndOutlivesItsHolder) {
  EXPECT_TRUE(Style::shared_empty().shares_list_with(Style()));
  bool same_as_main = true;
  bool empty_at_teardown = false;
  const Style main_empty = Style::shared_empty();
  std::thread([&] {
    // Made before the thread's empty style, so destroyed after it.
    struct LateReader {
      bool* result;
      ~LateReader() {
        Style late = Style::shared_empty();
        late.set_gap(1.0f);
        *result = late.gap() == 1.0f && Style::shared_empty().empty();
      }
    };
    thread_local LateReader reader{&empty_at_teardown};
    (void)reader;
    same_as_main = Style::shared_empty().shares_list_with(main_empty);
  }).join();
  EXPECT_FALSE(same_as_main);
  EXPECT_TRUE(empty_at_teardown);
}

TEST(StyleList, CopiesMadeAndReleasedOnOtherThreadsLeaveOneHolder) {
  Style style = Style::new_style_arc({});
  style.set_gap(2.0f);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([copy = style] {
      for (int i = 0; i < 1000; ++i) {
        Style again = copy;
        EntryRef entry = again.entries()[0];
        if (again.gap() != 2.0f || entry->id() != 10) std::abort();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  threads.clear();
  // Every other holder is gone, so the write happens in place.
  const std::span<const EntryRef> before = style.entries();
  EXPECT_EQ(before[0].use_count(), 1u);
  EntryList& list = Style::make_mut(style);
  EXPECT_EQ(list.data(), before.data());
  EXPECT_NE(Style::entry_mut(list, 0), nullptr);
}

// The last holder frees the list and its entries, whichever thread it is on and without counting
// down: here the creating thread lets go first, and each other thread reads its copy and lets go
// after. The free must see every read the holders before it made (ThreadSanitizer) and happen
// exactly once (AddressSanitizer).
TEST(StyleList, TheLastHolderOnAnyThreadFreesTheListOnce) {
  constexpr int kThreads = 4;
  for (int round = 0; round < 50; ++round) {
    std::latch released(1);
    std::vector<std::thread> threads;
    {
      Style style = Style::new_style_arc({});
      style.set_gap(3.0f);
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([copy = style, &released] {
          released.wait();
          if (copy.gap() != 3.0f || copy.entries()[0]->id() != 10) std::abort();
        });
      }
    }
    released.count_down();
    for (std::thread& thread : threads) thread.join();
  }
}

// A move hands the list over without counting: the style moved to holds it alone, and the one
// moved from reads as empty. Every style moved from shares one list that nothing counts or writes,
// so copying and dropping them on several threads at once writes nothing there (ThreadSanitizer),
// and a write to one of them gives it a list of its own.
TEST(StyleList, AMoveHandsTheListOverAndLeavesAnEmptyStyleThatCountsNothing) {
  Style source = Style::new_style_arc({});
  source.set_gap(3.0f);
  const void* list = source.identity();
  Style moved = std::move(source);
  EXPECT_EQ(moved.identity(), list);
  EXPECT_EQ(moved.use_count(), 1u);
  EXPECT_EQ(moved.gap(), 3.0f);
  EXPECT_TRUE(source.empty());  // NOLINT: what a style moved from reads as is the point

  Style other = Style::new_style_arc({});
  Style taken = std::move(other);
  EXPECT_EQ(other.identity(), source.identity());  // NOLINT
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&source] {
      for (int i = 0; i < 1000; ++i) {
        Style copy = source;  // NOLINT
        if (!copy.empty()) std::abort();
      }
    });
  }
  other.set_gap(1.0f);  // NOLINT
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(other.gap(), 1.0f);
  EXPECT_NE(other.identity(), source.identity());  // NOLINT
  EXPECT_TRUE(source.empty());  // NOLINT
}

using StyleListDeathTest = ::testing::Test;

TEST_F(StyleListDeathTest, MisuseStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        std::vector<EntryRef> entries;
        entries.push_back(EntryRef::make(StyleProperty::mismatched_for_testing(4, StyleProperty::Payload(std::in_place_index<9>, 1.0f))));
        const Style style = Style::new_style_arc(std::move(entries));
        (void)style.width();
      },
      "internal error: entered unreachable code: property ids and variants come from one schema");
  EXPECT_DEATH(
      {
        Style style = Style::new_style_arc({});
        style.set_gap(1.0f);
        EntryList& list = Style::make_mut(style);
        const EntryRef second_holder = list[0];
        Style::entry_for_write(list, 0, 10);
      },
      "the property was detached before its write");
  EXPECT_DEATH(
      {
        Style style = Style::new_style_arc({});
        Style::remove_at(Style::make_mut(style), 0);
      },
      "index out of range: the index is 0 but the length is 0");
  EXPECT_DEATH(
      {
        Style style = Style::new_style_arc({});
        Style::insert_at(Style::make_mut(style), 1, StyleProperty::make<9>(1.0f));
      },
      "index out of range: the index is 1 but the length is 0");
}

}  // namespace
