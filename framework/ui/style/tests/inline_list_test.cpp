#include "framework/ui/style/inline_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/style/style.h"

namespace vesk_ui {
namespace {

// A value that owns memory, so that a value lost, freed twice or read after its move shows under
// the address sanitizer, and whose live count shows what the list destroyed.
struct Held {
  static inline int live = 0;
  explicit Held(int v) : value(std::make_unique<int>(v)) { ++live; }
  Held(Held&& other) noexcept : value(std::move(other.value)) { ++live; }
  Held& operator=(Held&& other) noexcept {
    value = std::move(other.value);
    return *this;
  }
  ~Held() { --live; }
  std::unique_ptr<int> value;
};

std::vector<int> contents(const InlineList<Held, 2>& list) {
  std::vector<int> out;
  for (const Held& held : list) out.push_back(*held.value);
  return out;
}

// Each step inserts (at an index) or erases (at an index), the same on the list and on a vector;
// the steps cross the inline room both ways and write at the front, the middle and the end.
TEST(InlineList, KeepsItsValuesInOrderAcrossItsInlineRoomAndFreesEachOnce) {
  struct Step {
    bool insert;
    std::size_t at;
  };
  const std::vector<Step> steps = {{true, 0},  {true, 0},  {true, 1},  {true, 3},  {false, 0}, {true, 2},
                                   {false, 3}, {false, 1}, {false, 0}, {false, 0}, {true, 0},  {true, 1},
                                   {true, 0},  {true, 2},  {true, 4},  {false, 2}};
  {
    InlineList<Held, 2> list;
    std::vector<int> model;
    int next = 0;
    for (const Step& step : steps) {
      if (step.insert) {
        list.insert(list.begin() + step.at, Held(next));
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(step.at), next);
        ++next;
      } else {
        list.erase(list.begin() + step.at);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(step.at));
      }
      ASSERT_EQ(contents(list), model) << "after step " << (&step - steps.data());
      EXPECT_EQ(Held::live, static_cast<int>(model.size()));
    }
    list.push_back(Held(100));
    model.push_back(100);
    EXPECT_EQ(contents(list), model);
  }
  EXPECT_EQ(Held::live, 0);
}

TEST(InlineList, TakesAVectorsValuesAndHoldsTwoWithoutABufferOfItsOwn) {
  std::vector<Held> values;
  values.emplace_back(1);
  values.emplace_back(2);
  InlineList<Held, 2> list(std::move(values));
  EXPECT_EQ(contents(list), (std::vector<int>{1, 2}));
  EXPECT_GE(static_cast<const void*>(list.data()), static_cast<const void*>(&list));
  EXPECT_LT(static_cast<const void*>(list.data()), static_cast<const void*>(&list + 1));
  const int live = Held::live;
  list.reserve(5);
  EXPECT_EQ(contents(list), (std::vector<int>{1, 2})) << "the values survive their move to a buffer";
  EXPECT_EQ(Held::live, live) << "each value moved is destroyed where it was, once";
}

// A style list written past its inline room and back keeps every entry and its counts.
TEST(InlineList, AStyleWrittenPastItsInlineRoomReadsEveryEntry) {
  Style style = Style::new_style_arc({});
  style.set_width(10.0f);
  style.set_gap(2.0f);
  const Style shared = style;
  style.set_padding(Edges{1, 2, 3, 4});
  style.set_font_size(12.0f);
  EXPECT_EQ(style.size(), 4u);
  EXPECT_EQ(style.width(), OptionalFloat(10.0f));
  EXPECT_EQ(style.gap(), 2.0f);
  EXPECT_EQ(style.font_size(), 12.0f);
  EXPECT_EQ(shared.size(), 2u) << "the other holder keeps its list";
  EXPECT_EQ(shared.entries()[0].use_count(), 2u) << "the two lists share the width entry";
  style.set_width(std::nullopt);
  style.set_gap(0.0f);
  EXPECT_EQ(style.size(), 2u);
  EXPECT_EQ(shared.width(), OptionalFloat(10.0f));
}

}  // namespace
}  // namespace vesk_ui
