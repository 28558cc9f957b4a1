/*
 * Counts and frees shared entries, builds the shared empty and preset styles, and carries out the
 * writes on a style's sorted list. Setters end in `store`, which looks up the id, then removes the
 * entry, takes a recorded result or writes through `make_mut`; the `_mut` accessors end in
 * `get_or_insert`, which also makes the entry private. Sharing is counted at two levels, so a list
 * held alone may still refer to entries that other lists share. A process-wide motion factory
 * behind a mutex supplies start records for property 90.
 */
#include "framework/ui/style/style.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/ui/style/same_bits.h"
#include "framework/ui/style/shared_writes.h"
#include "framework/ui/style/write_rule.h"

namespace vesk_ui {

namespace style_detail {
void wrong_kind() { vesk::fatal(kWrongKindMessage); }
void index_out_of_range(std::size_t index, std::size_t length) {
  vesk::fatal(fmt::format("index out of range: the index is {} but the length is {}", index, length));
}
}  // namespace style_detail

// ---- Entries ----

EntryRef EntryRef::make(StyleProperty value) {
  const PropertyId id = value.id();
  // The block is born with a count of 1, which this reference takes over without counting up.
  return EntryRef(new Block(std::move(value)), id);
}

EntryRef::EntryRef(const EntryRef& other) : entry_(other.entry_), id_(other.id_) {
  if (entry_ != nullptr) style_detail::add_reference(entry_->count);
}

EntryRef& EntryRef::operator=(const EntryRef& other) {
  // The new entry is counted before the old one is given back, so assigning a reference to itself
  // cannot free its entry. `copy` leaves with the old entry and releases it on return.
  EntryRef copy(other);
  std::swap(entry_, copy.entry_);
  id_ = copy.id_;
  return *this;
}

EntryRef& EntryRef::operator=(EntryRef&& other) noexcept {
  // Going through `taken` keeps a self-move harmless: the entry is moved out, then swapped back
  // in.
  EntryRef taken(std::move(other));
  std::swap(entry_, taken.entry_);
  id_ = taken.id_;
  return *this;
}

EntryRef::~EntryRef() {
  if (entry_ != nullptr && style_detail::drop_reference(entry_->count)) delete entry_;
}

// Reads through the pointer, so it must not be called on a reference that was moved from.
std::uint32_t EntryRef::use_count() const { return entry_->count.load(std::memory_order_acquire); }

StyleProperty* EntryRef::get_if_unique() {
  // Only a holder can take a new reference, so a count of 1 seen by the one holder cannot rise
  // while it writes; acquire pairs with the releases of the other holders that went before.
  return entry_->count.load(std::memory_order_acquire) == 1 ? &entry_->value : nullptr;
}

// ---- Lists ----

Style::Style() : Style(shared_empty()) {}

// For a style that was moved from this gives the fixed 0x80000000 of the uncounted list, not a
// number of holders.
std::uint32_t Style::use_count() const { return list_->count.load(std::memory_order_acquire); }

Style Style::new_style_arc(std::vector<EntryRef> entries) { return Style(new List(std::move(entries))); }

namespace {

// Set once the thread's empty style has been released, so a call from a later destructor of the
// same thread makes a fresh empty style instead of touching a destroyed one.
thread_local bool empty_style_released = false;

}  // namespace

Style Style::shared_empty() {
  if (empty_style_released) return new_style_arc({});
  struct Holder {
    // Must not be default-constructed first: `Style()` calls `shared_empty`, which would enter the
    // initialisation of `holder` again.
    Style style = Style::new_style_arc({});
    ~Holder() { empty_style_released = true; }
  };
  thread_local Holder holder;
  // The holder keeps its own reference, so while it lives a default style sees a count of at least
  // 2 and its first write copies the list instead of changing the empty one.
  return holder.style;
}

Style Style::fill_preset() {
  static const Style preset = [] {
    // Starts from a list with a count of 1 rather than from the shared empty style, so the setter
    // writes in place and does not go through the records of shared writes, which take part only
    // when the list has another holder.
    Style style = new_style_arc({});
    style.set_flex_one();
    return style;
  }();
  // The static keeps one reference, so a caller that writes to its preset copies the list first
  // and the preset stays as built.
  return preset;
}

Style Style::clipped_fill_preset() {
  static const Style preset = [] {
    Style style = new_style_arc({});
    style.set_flex_one();
    style.set_clip(true);
    return style;
  }();
  return preset;
}

Style Style::icon_preset() {
  static const Style preset = [] {
    Style style = new_style_arc({});
    style.set_width(20.0f);
    style.set_height(20.0f);
    return style;
  }();
  return preset;
}

// An index equal to the size appends. The id order is not checked here: the index has to come from
// `find` on this same list, or later binary searches miss entries.
void Style::insert_at(EntryList& entries, std::size_t index, StyleProperty value) {
  if (index > entries.size()) style_detail::index_out_of_range(index, entries.size());
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), EntryRef::make(std::move(value)));
}

// Puts a new entry in the slot and never writes the old one, so other lists that share the old
// entry keep their value.
void Style::replace_at(std::span<EntryRef> entries, std::size_t index, StyleProperty value) {
  EntryRef fresh = EntryRef::make(std::move(value));
  if (index >= entries.size()) style_detail::index_out_of_range(index, entries.size());
  // The old reference goes when `fresh` does, after the slot already holds the new entry.
  std::swap(entries[index], fresh);
}

void Style::remove_at(EntryList& entries, std::size_t index) {
  if (index >= entries.size()) style_detail::index_out_of_range(index, entries.size());
  // Held until return, so that a payload freed with its last reference goes after the list has
  // closed the gap.
  EntryRef taken = std::move(entries[index]);
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
}

EntryList& Style::make_mut(Style& style) {
  // The list of a style that was moved from never has a count of 1, so it is copied too and the
  // shared static list stays unwritten.
  if (style.list_->count.load(std::memory_order_acquire) == 1) return style.list_->entries;
  // Copying the references raises the count of each entry, so after this the list is private but
  // its entries are not. The old list is given back when the temporary goes, after its entries
  // were copied.
  style = Style(new List(List::CopyOf{}, style.list_->entries));
  return style.list_->entries;
}

StyleProperty* Style::entry_mut(std::span<EntryRef> entries, std::size_t index) {
  if (index >= entries.size()) style_detail::index_out_of_range(index, entries.size());
  return entries[index].get_if_unique();
}

// Expects the caller to have made the entry private already. Both the id and the variant's index
// are checked, since either could disagree with `id`.
StyleProperty& Style::entry_for_write(std::span<EntryRef> entries, std::size_t index, PropertyId id) {
  StyleProperty* property = entry_mut(entries, index);
  if (property == nullptr) vesk::fatal(kDetachedMessage);
  if (property->id() != id || property->payload().index() != id) vesk::fatal(kWrongKindMessage);
  return *property;
}

// ---- Typed writes ----

template <PropertyId Id>
void Style::store(PayloadOf<Id> value, bool remove) {
  // Looked up before any copy; the index stays good afterwards because `make_mut` keeps the order
  // of the entries.
  const Found found = find(entries(), Id);
  if (remove) {
    // Removing an absent property returns without `make_mut`, so a shared list is not copied for
    // nothing.
    if (found.found) remove_at(make_mut(*this), found.index);
    return;
  }
  // A shared list is copied for the write anyway: a small copy that adds a property is the one an
  // element built alike made before, if the thread still has it (see shared_writes.h).
  std::optional<Style> shared_from;
  std::uint64_t bits = 0;
  // The size test is made before the write, so a recorded result has at most two entries. For
  // example, a shared list holding just property 9 that gains property 55 as true qualifies with
  // bits 1, while a list that already has two entries is written the ordinary way.
  if (const auto plain = style_detail::shared_write_bits(value);
      plain && !found.found && list_->count.load(std::memory_order_acquire) != 1 &&
      list_->entries.size() < style_detail::kSharedWriteEntries &&
      std::all_of(list_->entries.begin(), list_->entries.end(),
                  [](const EntryRef& entry) { return style_detail::plain_property(entry.id()); })) {
    bits = *plain;
    // The pointer leads into the thread's records, where a later `record_write` may replace the
    // style, so it is copied at once.
    if (const Style* made = style_detail::recorded_write(*this, Id, bits)) {
      *this = *made;
      return;
    }
    // This extra handle keeps the count at 2 or more even if the other holders let go meanwhile,
    // so `make_mut` is bound to copy and the list used as the key is not changed.
    shared_from = *this;
  }
  EntryList& list = make_mut(*this);
  StyleProperty property = StyleProperty::make<Id>(std::move(value));
  if (found.found) {
    replace_at(list, found.index, std::move(property));
  } else {
    insert_at(list, found.index, std::move(property));
  }
  // Recorded last, when the list is complete. The record then holds it as well, so the next write
  // to this style copies it again.
  if (shared_from) style_detail::record_write(*shared_from, Id, bits, *this);
}

// The returned reference is for immediate use: once the style is copied, a write through it would
// show in both, and another write to the style may move or free the payload.
template <PropertyId Id, class Start>
PayloadOf<Id>& Style::get_or_insert(Start start) {
  EntryList& list = make_mut(*this);
  const Found found = find(list, Id);
  // `start` runs only when the entry is absent, and its value is stored even if it is the empty
  // value of the kind.
  if (!found.found) insert_at(list, found.index, StyleProperty::make<Id>(start()));
  // An entry inserted just now is unique and skips this. If two styles shared a list with font
  // size 14, copying the list raised that entry's count to 2, so the value goes into a new entry
  // and the other style still reads 14.
  if (entry_mut(list, found.index) == nullptr) {
    PayloadOf<Id> copy = list[found.index]->template get<Id>();
    replace_at(list, found.index, StyleProperty::make<Id>(std::move(copy)));
  }
  return entry_for_write(list, found.index, Id).template get_mut<Id>();
}

// The setters whose removal rule is the empty value of the kind.
void Style::set_padding(Edges value) { store<0>(value, !is_written_back<0>(value)); }
void Style::set_margin(Edges value) { store<1>(value, !is_written_back<1>(value)); }
void Style::set_width(OptionalFloat value) { store<4>(value, !is_written_back<4>(value)); }
void Style::set_gap(float value) { store<10>(value, !is_written_back<10>(value)); }
void Style::set_border_width(float value) { store<18>(value, !is_written_back<18>(value)); }
void Style::set_radius(float value) { store<19>(value, !is_written_back<19>(value)); }
void Style::set_font_size(float value) { store<20>(value, !is_written_back<20>(value)); }
void Style::set_prop_30(float value) { store<30>(value, !is_written_back<30>(value)); }
void Style::set_backdrop_blur(float value) { store<32>(value, !is_written_back<32>(value)); }
void Style::set_weight(std::uint16_t value) { store<21>(value, !is_written_back<21>(value)); }
void Style::set_z_index(std::int16_t value) { store<53>(value, !is_written_back<53>(value)); }
// False is stored as no entry, so this flag, like the two below, takes up room in the list only
// while true.
void Style::set_wrap(bool value) { store<43>(value, !value); }
void Style::set_italic(bool value) { store<22>(value, !value); }
void Style::set_clip(bool value) { store<55>(value, !value); }
// Removed when it equals the default bit for bit.
void Style::set_prop_89(Transform2d value) { store<89>(value, !is_written_back<89>(value)); }

template <PropertyId Id>
void Style::store_unless_empty(PayloadOf<Id> value) {
  // Tested before the call, because within one argument list the value might be moved from before
  // it is read.
  const bool empty = !is_written_back<Id>(value);
  store<Id>(std::move(value), empty);
}

template <PropertyId Id>
void Style::put(PayloadOf<Id> value) {
  store_unless_empty<Id>(std::move(value));
}
// The body of `put` is visible in this file alone, so each id used elsewhere needs a line here;
// one left out compiles at the caller but fails to link.
template void Style::put<2>(PayloadOf<2>);
template void Style::put<46>(PayloadOf<46>);
template void Style::put<78>(PayloadOf<78>);
template void Style::put<82>(PayloadOf<82>);
template void Style::put<87>(PayloadOf<87>);
template void Style::put<3>(PayloadOf<3>);
template void Style::put<5>(PayloadOf<5>);
template void Style::put<6>(PayloadOf<6>);
template void Style::put<7>(PayloadOf<7>);
template void Style::put<8>(PayloadOf<8>);
template void Style::put<9>(PayloadOf<9>);
template void Style::put<25>(PayloadOf<25>);
template void Style::put<24>(PayloadOf<24>);
template void Style::put<26>(PayloadOf<26>);
template void Style::put<31>(PayloadOf<31>);
template void Style::put<33>(PayloadOf<33>);
template void Style::put<50>(PayloadOf<50>);
template void Style::put<51>(PayloadOf<51>);
template void Style::put<60>(PayloadOf<60>);
template void Style::put<61>(PayloadOf<61>);
template void Style::put<63>(PayloadOf<63>);
template void Style::put<66>(PayloadOf<66>);
template void Style::put<69>(PayloadOf<69>);
template void Style::put<70>(PayloadOf<70>);
template void Style::put<79>(PayloadOf<79>);
template void Style::put<86>(PayloadOf<86>);
template void Style::put<88>(PayloadOf<88>);
template void Style::put<92>(PayloadOf<92>);
template void Style::put<52>(PayloadOf<52>);
template void Style::put<67>(PayloadOf<67>);
template void Style::put<68>(PayloadOf<68>);
template void Style::put<75>(PayloadOf<75>);
template void Style::put<76>(PayloadOf<76>);
template void Style::put<77>(PayloadOf<77>);

void Style::set_background(ColorValue value) { store_unless_empty<11>(std::move(value)); }
void Style::set_fg(ColorValue value) { store_unless_empty<13>(std::move(value)); }
void Style::set_border_color(ColorValue value) { store_unless_empty<17>(std::move(value)); }
void Style::set_family(std::string value) { store_unless_empty<23>(std::move(value)); }
void Style::set_effects(EffectList value) { store_unless_empty<41>(std::move(value)); }
void Style::set_grid_template(Boxed<GridTemplate> value) { store_unless_empty<44>(std::move(value)); }
void Style::set_grid_placement(std::optional<GridPlacement> value) {
  // An absent placement becomes an empty box, the form the write rule removes.
  store_unless_empty<45>(value ? Boxed<GridPlacement>(std::move(*value)) : Boxed<GridPlacement>{});
}
void Style::set_theme_role(std::optional<RoleId> value) { store_unless_empty<59>(std::move(value)); }

// The setters that store whatever they are given.
void Style::set_height(float value) { store<5>(value, false); }
void Style::set_min_height(float value) { store<6>(value, false); }
void Style::set_flex_one() { store<9>(1.0f, false); }
void Style::set_prop_64(float value) { store<64>(value, false); }
void Style::set_prop_91() { store<91>(true, false); }

void Style::update_padding(Edges value) {
  if (same_bits(padding(), value)) return;
  set_padding(value);
}

void Style::update_width(OptionalFloat value) {
  if (same_bits(width(), value)) return;
  set_width(value);
}

// Two set colours are not compared: setting the same colour again still makes a new entry.
void Style::update_background(ColorValue value) {
  if (!background().is_set() && !value.is_set()) return;
  set_background(std::move(value));
}

void Style::update_grid_placement(std::optional<GridPlacement> value) {
  if (!grid_placement().has_value() && !value.has_value()) return;
  set_grid_placement(std::move(value));
}

// An absent entry reads as the default, so writing the default to a list without the entry does
// nothing; over another stored value the default is stored, not removed.
void Style::update_direction(std::uint8_t value) {
  if (prop_46() == value) return;
  store<46>(value, false);
}

void Style::update_table_column_widths(Words value) {
  if (read<47>() == value) return;
  store_unless_empty<47>(std::move(value));
}

void Style::update_surface(OptionalText value) {
  if (surface() == value) return;
  store_unless_empty<57>(std::move(value));
}

void Style::update_surface_role(std::optional<RoleId> value) {
  if (surface_role() == value) return;
  store_unless_empty<58>(std::move(value));
}

void Style::update_label(OptionalText value) {
  if (label() == value) return;
  store_unless_empty<65>(std::move(value));
}

// The value is compared as a present number, so an absent opacity differs from every argument and
// is written.
void Style::update_opacity(float value) {
  if (same_bits(opacity(), OptionalFloat(value))) return;
  set_prop_64(value);
}

void Style::set_states(Boxed<UiInteractionStyle> value) {
  if (!states().has_value() && !value.has_value()) return;
  store_unless_empty<85>(std::move(value));
}

void Style::set_theme(ThemeHandle value) {
  if (theme() == nullptr && value == nullptr) return;
  store_unless_empty<95>(std::move(value));
}

// Reading first spares a shared list the copy that `set_clip` would make even for an equal value.
void Style::ensure_clip() {
  if (!clip()) set_clip(true);
}
void Style::ensure_wrap() {
  if (!wrap()) set_wrap(true);
}
void Style::ensure_motion_ghost() {
  if (!prop_91()) set_prop_91();
}

// The 0.0 inserted here stays as an entry if the caller leaves it, unlike `set_font_size(0.0f)`,
// which removes the entry.
float& Style::font_size_mut() {
  return get_or_insert<20>([] { return 0.0f; });
}
AttributeList& Style::prop_81_mut() {
  return get_or_insert<81>([] { return AttributeList{}; });
}
Boxed<InputSpec>& Style::text_input_mut() {
  return get_or_insert<82>([] { return Boxed<InputSpec>(InputSpec{}); });
}
Boxed<UiInteractionStyle>& Style::states_mut() {
  return get_or_insert<85>([] { return Boxed<UiInteractionStyle>{}; });
}
A11yState& Style::a11y_state_mut() {
  return get_or_insert<88>([] { return A11yState{}; });
}
FocusSpec& Style::focus_mut() {
  return get_or_insert<87>([] { return FocusSpec{}; });
}
ElementMotionBox& Style::prop_90_mut() {
  return get_or_insert<90>([] { return new_element_motion(); });
}
ElementMotionBox& Style::prop_90_record_mut() {
  ElementMotionBox& slot = prop_90_mut();
  // The entry may have been made while no factory was installed. `slot` is already private to this
  // style, so the record can be put in place directly.
  if (!slot.has_value()) slot = new_element_motion();
  return slot;
}
bool& Style::prop_94_mut() {
  return get_or_insert<94>([] { return false; });
}
bool Style::is_anchored() const {
  if (anchor_target().has_value()) return true;
  const std::uint8_t code = anchor().code;
  return code == 0 || code == 1 || code == 6;
}
ThemeHandle& Style::theme_mut() {
  return get_or_insert<95>([] { return ThemeHandle{}; });
}

float Style::font_size_or_default(float fallback) const {
  const float size = font_size();
  return size > 0 ? size : fallback;
}

vesk_text::FontRequest Style::font_request(float size) const {
  const std::uint16_t stored = weight();
  vesk_text::FontRequest request;
  request.family_key = vesk_text::font_family_key(family());
  // Stored weights of 0, 700 and 1200 give 400, 700 and 1000.
  request.weight = stored == 0 ? std::uint16_t{400} : std::min<std::uint16_t>(stored, 1000);
  request.italic = italic() ? 1 : 0;
  // The `||` binds tighter than the conditional, so either source alone gives 1.
  request.tabular = tabular_figures() || text_properties().tabular_figures ? 1 : 0;
  request.size = size;
  return request;
}

// ---- The motion factory ----

namespace {
std::mutex motion_factory_mutex;
ElementMotionFactory& motion_factory() {
  // Built on the first call, so a factory can be installed during static initialisation whatever
  // the order of the files.
  static ElementMotionFactory factory;
  return factory;
}
}  // namespace

void set_element_motion_factory(ElementMotionFactory factory) {
  const std::lock_guard lock(motion_factory_mutex);
  motion_factory() = std::move(factory);
}

ElementMotionBox new_element_motion() {
  ElementMotionFactory factory;
  {
    const std::lock_guard lock(motion_factory_mutex);
    // Copied under the lock and called after it is released: a factory that itself installs a
    // factory or asks for a record would otherwise deadlock on the mutex.
    factory = motion_factory();
  }
  // With no factory installed the box is empty, so callers must be ready for a missing record.
  return factory ? ElementMotionBox(factory()) : ElementMotionBox{};
}

}  // namespace vesk_ui
