/*
 * Converts a list of style entries into a flat record with one field per property, and back, and
 * looks up the metadata of a property. All of this is generated from one schema table in which a
 * row's position is its property id, so the arrays here are indexed by id directly. Compile-time
 * checks hold the table to that order. Folding reads the entries and leaves them unchanged, while
 * unfolding moves values out of the record.
 */
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "framework/ui/style/style.h"
#include "framework/ui/style/style_schema.h"
#include "framework/ui/style/write_rule.h"

namespace vesk_ui {

namespace {
// The table lists every id once, in order: field N of the record is property N.
constexpr std::array<int, kPropertyCount> kSchemaIds{
#define VESK_UI_ID(id, field, getter, type, init, kind, key) id,
    VESK_UI_STYLE_SCHEMA(VESK_UI_ID, VESK_UI_ID)
#undef VESK_UI_ID
};
// Ids 0, 2, 1 would fail at i = 1, where the table holds 2.
constexpr bool ids_in_order() {
  for (std::size_t i = 0; i < kSchemaIds.size(); ++i) {
    if (kSchemaIds[i] != static_cast<int>(i)) return false;
  }
  return true;
}
static_assert(ids_in_order());
// Alternative N of the payload belongs to property N, so a property added to the table alone stops
// the build here.
static_assert(std::variant_size_v<StyleProperty::Payload> == kPropertyCount);
}  // namespace

const ComputedStyle& ComputedStyle::shared_default() {
  // Built on the first call, with thread-safe initialization; later calls return the same object.
  static const ComputedStyle defaults;
  return defaults;
}

const PropertyInfo& property_info(PropertyId id) {
  static constexpr std::array<PropertyInfo, kPropertyCount> kInfo{{
#define VESK_UI_INFO(id, field, getter, type, init, kind, key) {#field, PayloadKind::kind, key, true},
#define VESK_UI_INFO_HIDDEN(id, field, getter, type, init, kind, key) {#field, PayloadKind::kind, key, false},
      VESK_UI_STYLE_SCHEMA(VESK_UI_INFO, VESK_UI_INFO_HIDDEN)
#undef VESK_UI_INFO
#undef VESK_UI_INFO_HIDDEN
  }};
  // Valid ids end at kPropertyCount - 1, so an id equal to the count is caught too.
  if (id >= kPropertyCount) style_detail::index_out_of_range(id, kPropertyCount);
  return kInfo[id];
}

namespace {

// One direct dispatch on the id: a table of one assignment per property.
using FoldStep = void (*)(ComputedStyle&, const StyleProperty&);
template <std::size_t... I>
constexpr std::array<FoldStep, kPropertyCount> fold_steps(std::index_sequence<I...>) {
  // The pack expands to one captureless lambda per property, each convertible to a plain function
  // pointer.
  return {{[](ComputedStyle& record, const StyleProperty& property) {
    constexpr auto kId = static_cast<PropertyId>(I);
    record.*PropertyField<kId>::member = property.get<kId>();
  }...}};
}
constexpr std::array<FoldStep, kPropertyCount> kFoldSteps = fold_steps(std::make_index_sequence<kPropertyCount>{});

template <std::size_t... I>
void unfold(ComputedStyle& record, std::vector<EntryRef>& out, std::index_sequence<I...>) {
  (
      [&] {
        constexpr auto kId = static_cast<PropertyId>(I);
        auto& field = record.*PropertyField<kId>::member;
        // The value is moved only when it will be written back. The comma fold runs left to right,
        // so entries come out in ascending id order.
        if (is_written_back<kId>(field)) out.push_back(EntryRef::make(StyleProperty::make<kId>(std::move(field))));
      }(),
      ...);
}

}  // namespace

ComputedStyle ComputedStyle::from_style(std::span<const EntryRef> entries) {
  // Starts from the defaults: a property without an entry keeps its default, and of two entries
  // with the same id the later one wins.
  ComputedStyle record;
  for (const EntryRef& entry : entries) {
    // Entries are made only for the schema's ids; get<> stops on one whose payload disagrees.
    if (entry->id() >= kPropertyCount) style_detail::wrong_kind();
    kFoldSteps[entry->id()](record, *entry);
  }
  return record;
}

std::vector<EntryRef> ComputedStyle::to_style(ComputedStyle&& record) {
  std::vector<EntryRef> out;
  unfold(record, out, std::make_index_sequence<kPropertyCount>{});
  return out;
}

}  // namespace vesk_ui
