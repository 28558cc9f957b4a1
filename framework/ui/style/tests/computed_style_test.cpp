/*
 * Checks that a style's sparse entry list and its dense ComputedStyle record convert into each
 * other without losing a value that differs from its default. Two tests walk all 96 ids at compile
 * time, so a new property is covered once it has a sample; the others pin bit-level cases, sharing
 * between style copies, font requests and transition tracks. Most edits follow one path:
 * from_style, assign fields, then unfold.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

#include "framework/text/font_request.h"
#include "framework/ui/style/style.h"
#include "framework/ui/style/tests/style_samples.h"
#include "framework/ui/tests/special_floats.h"

namespace {

using namespace vesk_ui;
using style_testing::sample_of;

using vesk_ui_test_floats::kNaN;
using vesk_ui_test_floats::bits;

Style unfold(ComputedStyle record) { return Style::new_style_arc(ComputedStyle::to_style(std::move(record))); }

// The id is a template argument because field types differ per property. The comma fold runs the
// checks in ascending id order.
template <std::size_t... I>
void for_each_id(std::index_sequence<I...>, auto&& check) {
  (check.template operator()<static_cast<PropertyId>(I)>(), ...);
}

TEST(StyleSchema, EveryEmptyReadIsTheFieldOfTheDefaultRecord) {
  const Style empty = Style::new_style_arc({});
  const ComputedStyle fresh = ComputedStyle::make_default();
  for_each_id(std::make_index_sequence<kPropertyCount>{}, [&]<PropertyId Id>() {
    const auto& read = empty.read<Id>();
    // Compares addresses: an absent entry must read as a reference into the one shared default
    // record, not as an equal copy.
    EXPECT_EQ(&read, &(ComputedStyle::shared_default().*PropertyField<Id>::member)) << int(Id);
    EXPECT_TRUE(read == fresh.*PropertyField<Id>::member) << int(Id);
  });
  // The ids without an accessor keep their place in the numbering.
  for (const int id : {36, 49, 62, 80, 83, 84, 14, 15, 16, 47}) EXPECT_FALSE(property_info(id).has_getter) << id;
  EXPECT_EQ(property_info(46).name, "direction");
  EXPECT_EQ(property_info(0).key, "p");
  EXPECT_EQ(property_info(25).kind, PayloadKind::Int32);
  EXPECT_EQ(property_info(95).kind, PayloadKind::SharedTheme);
}

TEST(StyleSchema, EveryPropertySurvivesTheRoundTrip) {
  for_each_id(std::make_index_sequence<kPropertyCount>{}, [&]<PropertyId Id>() {
    // The other 95 fields stay at their defaults, so the list must hold exactly one entry. A
    // sample equal to its default would be dropped and fail the size check.
    ComputedStyle record;
    record.*PropertyField<Id>::member = sample_of<Id>();
    const Style style = unfold(std::move(record));
    // ASSERT guards the entries()[0] access below. It returns from the lambda only, so the
    // remaining ids still run.
    ASSERT_EQ(style.size(), 1u) << int(Id);
    EXPECT_EQ(style.entries()[0]->id(), Id);
    // For id 95 this == compares theme pointers, so sample_of must return the same handle on each
    // call.
    EXPECT_TRUE(style.read<Id>() == sample_of<Id>()) << int(Id);
    const ComputedStyle back = ComputedStyle::from_style(style.entries());
    EXPECT_TRUE(back.*PropertyField<Id>::member == sample_of<Id>()) << int(Id);
  });
}

TEST(StyleSchema, TheRoundTripDropsDefaultsAndKeepsWhatDiffersByBits) {
  EXPECT_TRUE(ComputedStyle::to_style(ComputedStyle::from_style(Style::new_style_arc({}).entries())).empty());

  // Explicit defaults, stored behind the setters' backs, are dropped; reads stay the same.
  std::vector<EntryRef> explicit_defaults;
  explicit_defaults.push_back(EntryRef::make(StyleProperty::make<20>(0.0f)));
  explicit_defaults.push_back(EntryRef::make(StyleProperty::make<22>(false)));
  explicit_defaults.push_back(EntryRef::make(StyleProperty::make<23>(std::string())));
  explicit_defaults.push_back(EntryRef::make(StyleProperty::make<41>(EffectList{})));
  explicit_defaults.push_back(EntryRef::make(StyleProperty::make<42>(ImageTint{})));
  explicit_defaults.push_back(EntryRef::make(StyleProperty::make<61>(BoxStyle{})));
  const Style before = Style::new_style_arc(std::move(explicit_defaults));
  const Style after = unfold(ComputedStyle::from_style(before.entries()));
  EXPECT_TRUE(after.empty());
  EXPECT_EQ(after.family(), before.family());
  EXPECT_EQ(after.image_tint(), before.image_tint());
  EXPECT_EQ(after.prop_61(), before.prop_61());

  // Each value below is easily mistaken for its default but must be kept: -0.0f equals 0.0f under
  // ==, and an engaged optional holding zero or an empty string is not the same as nullopt.
  ComputedStyle record;
  record.font_size = -0.0f;
  record.flex = kNaN;
  record.width = 0.0f;
  record.label = std::string();
  record.font_stack = FontFamilyList{};
  record.image_tint = ImageTint{{1.0f, 1.0f, 1.0f, kNaN}};
  record.transform.rotation = -0.0f;
  // Assigned out of id order; the list still comes out ascending.
  record.theme = style_testing::test_theme();
  record.padding = {0.0f, -0.0f, 0.0f, 0.0f};
  const Style kept = unfold(std::move(record));
  std::vector<int> ids;
  for (const EntryRef& entry : kept.entries()) ids.push_back(entry->id());
  // In order: padding, width, flex, font_size, font_stack, image_tint, label, transform, theme.
  // Fields left alone add no entry.
  EXPECT_EQ(ids, (std::vector<int>{0, 4, 9, 20, 24, 42, 65, 89, 95}));
  // EXPECT_EQ on the floats themselves would also pass for a dropped entry that reads as 0.0f, so
  // the bits are compared.
  EXPECT_EQ(bits(kept.font_size()), bits(-0.0f));
  // NaN is unequal to itself, so isnan is needed here.
  EXPECT_TRUE(std::isnan(kept.flex()));
  EXPECT_EQ(kept.width(), OptionalFloat(0.0f));
  EXPECT_EQ(kept.label(), OptionalText(""));
  EXPECT_EQ(kept.font_stack(), std::optional<FontFamilyList>(FontFamilyList{}));
  EXPECT_EQ(bits(kept.transform().rotation), bits(-0.0f));
}

TEST(StyleSchema, ABulkEditOfASharedStyleLeavesTheOtherHolder) {
  Style first = Style::new_style_arc({});
  first.set_gap(4.0f);
  first.set_family("Inter");
  // The copy is taken before the bulk edit; it must keep gap 4 and its two entries after first is
  // replaced.
  const Style second = first;
  ComputedStyle record = ComputedStyle::from_style(first.entries());
  record.gap = 9.0f;
  record.italic = true;
  first = unfold(std::move(record));
  EXPECT_EQ(first.gap(), 9.0f);
  EXPECT_TRUE(first.italic());
  EXPECT_EQ(first.family(), "Inter");
  EXPECT_EQ(second.gap(), 4.0f);
  EXPECT_FALSE(second.italic());
  EXPECT_EQ(second.size(), 2u);
}

TEST(StyleSchema, FontRequestReadsTheFontProperties) {
  Style style = Style::new_style_arc({});
  vesk_text::FontRequest request = style.font_request(13.0f);
  // With nothing set, the stored weight 0 becomes 400 in the request, and the empty family gives
  // key 0.
  EXPECT_EQ(request, (vesk_text::FontRequest{0, 400, 0, 0, 13.0f}));
  style.set_weight(1200);
  style.set_family("Inter");
  // The request caps the weight: 1200 comes out as 1000, and 1000 itself passes unchanged below.
  EXPECT_EQ(style.font_request(13.0f).weight, 1000);
  EXPECT_EQ(style.font_request(13.0f).family_key, vesk_text::font_family_key("Inter"));
  style.set_weight(1000);
  EXPECT_EQ(style.font_request(13.0f).weight, 1000);
  ComputedStyle record = ComputedStyle::from_style(style.entries());
  record.text.tabular_figures = true;
  record.italic = true;
  style = unfold(std::move(record));
  // Property 29 and the flag inside the text record (property 60) are separate: setting the latter
  // leaves this getter false, yet the font request still turns tabular on.
  EXPECT_FALSE(style.tabular_figures());
  EXPECT_EQ(style.font_request(13.0f).tabular, 1);
  EXPECT_EQ(style.font_request(13.0f).italic, 1);
}

TEST(StyleSchema, TransitionTracksAreEntriesOfBitPatterns) {
  const TransitionSpec one = TransitionSpec::track(3, 0.5f, 1.0f);
  EXPECT_EQ(one.name, "");
  ASSERT_EQ(one.tracks.size(), 1u);
  ASSERT_EQ(one.tracks[0].values.size(), 2u);
  EXPECT_EQ(bits(one.tracks[0].values[0]), bits(0.5f));
  EXPECT_EQ(bits(one.tracks[0].values[1]), bits(1.0f));
  EXPECT_TRUE(one.tracks[0].times.empty());
  EXPECT_EQ(one.tracks[0].target, 3);
  // Everything else is the default spec's.
  TransitionSpec expected;
  expected.name = "";
  expected.tracks = one.tracks;
  // Comparing whole specs catches any other field that track() might change from its default.
  EXPECT_EQ(one, expected);
  const TransitionSpec two = TransitionSpec::with_track(one, 18, 1.0f, 0.4f);
  ASSERT_EQ(two.tracks.size(), 2u);
  // with_track appends: the earlier track stays first and unchanged, and the new one for target 18
  // follows it.
  EXPECT_EQ(two.tracks[0], one.tracks[0]);
  EXPECT_EQ(two.tracks[1].target, 18);
  EXPECT_EQ(two.tracks[1].values, (std::vector<float>{1.0f, 0.4f}));
}

}  // namespace
