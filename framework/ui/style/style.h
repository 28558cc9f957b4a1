#pragma once
// The style of an element: a shared, copy-on-write list of shared property entries, sorted by
// their one-byte ids, at most one per id. A property that has no entry reads as its schema default
// (the field of the shared default ComputedStyle). Copying a Style adds one reference; a write
// copies the list of references first when another Style shares it, and replaces only the entry it
// changes, so the two lists keep sharing every other entry. Lists and entries are never written
// while shared; their counts are atomic so a Style may be copied or released on another thread.
//
// The one write rule: the empty value of a property's kind removes its entry, any other value is
// stored in a new entry. The update and ensure operations write only when the value changes.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "framework/text/font_request.h"
#include "framework/ui/style/boxed.h"
#include "framework/ui/style/inline_list.h"
#include "framework/ui/style/style_schema.h"

namespace vesk_ui {

namespace style_detail {
// Every entry is as large as the largest payload it holds in place, and a tree's elements each make
// and free a few: a payload larger than this is held behind a pointer, so that the common entries
// (a float, an edge record, a text) stay small enough for the allocator's quickest lists.
inline constexpr std::size_t kPayloadBytesInPlace = 56;
template <PropertyId Id>
inline constexpr bool kPayloadHeldApart = sizeof(PayloadOf<Id>) > kPayloadBytesInPlace;
// What an entry of property Id stores: its payload, or that payload boxed (never empty).
template <PropertyId Id>
using StoredPayload = std::conditional_t<kPayloadHeldApart<Id>, Boxed<PayloadOf<Id>>, PayloadOf<Id>>;
template <std::size_t... I>
auto payload_variant(std::index_sequence<I...>) -> std::variant<StoredPayload<static_cast<PropertyId>(I)>...>;
[[noreturn]] void wrong_kind();
// Stops the program: a list index at or past its end is a programming error.
[[noreturn]] void index_out_of_range(std::size_t index, std::size_t length);
// A count that would pass its maximum means references leak without bound: stop at once.
inline void add_reference(std::atomic<std::uint32_t>& count) {
  if (count.fetch_add(1, std::memory_order_relaxed) == std::numeric_limits<std::uint32_t>::max()) std::abort();
}
// Gives back `held` references; true when they were the last. A holder that finds it holds every
// reference is the only one: no other thread holds a reference to count up from, and the acquiring
// load sees every write the holders before it made. It then changes nothing, where the count down
// would be a locked write for every list and entry a frame frees.
inline bool drop_reference(std::atomic<std::uint32_t>& count, std::uint32_t held = 1) {
  if (count.load(std::memory_order_acquire) == held) return true;
  return count.fetch_sub(held, std::memory_order_acq_rel) == held;
}
}  // namespace style_detail

inline constexpr std::string_view kWrongKindMessage =
    "internal error: entered unreachable code: property ids and variants come from one schema";
inline constexpr std::string_view kDetachedMessage = "the property was detached before its write";

// One property: its id, which is also the tag of its payload (alternative N holds property N).
class StyleProperty {
 public:
  using Payload = decltype(style_detail::payload_variant(std::make_index_sequence<kPropertyCount>{}));

  template <PropertyId Id>
  static StyleProperty make(PayloadOf<Id> value) {
    return StyleProperty(Id, Payload(std::in_place_index<Id>, style_detail::StoredPayload<Id>(std::move(value))));
  }
  // A property whose id and payload disagree, which the schema's own operations never build: for
  // tests of the reader's stop.
  static StyleProperty mismatched_for_testing(PropertyId id, Payload payload) {
    return StyleProperty(id, std::move(payload));
  }

  PropertyId id() const { return id_; }
  const Payload& payload() const { return payload_; }

  // The payload of property Id; stops when the entry holds another kind.
  template <PropertyId Id>
  const PayloadOf<Id>& get() const {
    if (id_ != Id || payload_.index() != Id) style_detail::wrong_kind();
    return value_in<Id>(payload_);
  }
  template <PropertyId Id>
  PayloadOf<Id>& get_mut() {
    if (id_ != Id || payload_.index() != Id) style_detail::wrong_kind();
    return unboxed<Id>(*std::get_if<Id>(&payload_));
  }
  // The payload of property Id in `payload`, which must hold alternative Id.
  template <PropertyId Id>
  static const PayloadOf<Id>& value_in(const Payload& payload) {
    return unboxed<Id>(*std::get_if<Id>(&payload));
  }

 private:
  // The payload in what an entry of property Id stores (see `StoredPayload`).
  template <PropertyId Id, class Stored>
  static auto& unboxed(Stored& stored) {
    if constexpr (style_detail::kPayloadHeldApart<Id>) {
      return *stored;
    } else {
      return stored;
    }
  }
  StyleProperty(PropertyId id, Payload payload) : id_(id), payload_(std::move(payload)) {}
  PropertyId id_;
  Payload payload_;
};

// A counted reference to one shared entry. Never null except after being moved from. The
// reference also carries its entry's id, which never changes once the entry is made: the lookups
// search the ids of a list without reading a single entry.
class EntryRef {
 public:
  static EntryRef make(StyleProperty value);
  EntryRef(const EntryRef& other);
  EntryRef(EntryRef&& other) noexcept : entry_(std::exchange(other.entry_, nullptr)), id_(other.id_) {}
  EntryRef& operator=(const EntryRef& other);
  EntryRef& operator=(EntryRef&& other) noexcept;
  ~EntryRef();

  const StyleProperty& operator*() const;
  const StyleProperty* operator->() const { return &**this; }
  // The number of lists (and other holders) that reference the entry.
  std::uint32_t use_count() const;
  // The entry itself, for telling shared entries from copies.
  const void* identity() const { return entry_; }
  // The entry's id, read without touching the entry.
  PropertyId id() const { return id_; }

 private:
  struct Block;
  friend class Style;
  EntryRef(Block* entry, PropertyId id) : entry_(entry), id_(id) {}
  // The entry for writing when this is its only reference, else nullptr.
  StyleProperty* get_if_unique();
  Block* entry_;
  PropertyId id_;
};

// The entry references of one style list, in id order: the first two held in the list itself.
using EntryList = InlineList<EntryRef, 2>;

class Style {
 public:
  struct Found {
    bool found = false;
    std::size_t index = 0;
    bool operator==(const Found&) const = default;
  };

  // The calling thread's shared empty style.
  Style();
  Style(const Style& other);
  Style(Style&& other) noexcept;
  Style& operator=(const Style& other);
  Style& operator=(Style&& other) noexcept;
  ~Style();

  // A new style holding `entries`, which must be sorted by id with each id once.
  static Style new_style_arc(std::vector<EntryRef> entries);
  // A new reference to the calling thread's empty style; while the thread's storage is being torn
  // down, a new empty style.
  static Style shared_empty();
  // The presets, built once per process: `flex` 1.0; `flex` 1.0 and `clip`; width and height 20.
  static Style fill_preset();
  static Style clipped_fill_preset();
  static Style icon_preset();

  std::span<const EntryRef> entries() const;  // inline below, once the list is complete
  std::size_t size() const { return entries().size(); }
  bool empty() const { return entries().empty(); }
  // Whether both handles hold the same list.
  bool shares_list_with(const Style& other) const { return list_ == other.list_; }
  // The shared list itself: what caches keyed by style identity compare.
  const void* identity() const { return list_; }
  // The number of handles (and other holders) that reference the list.
  std::uint32_t use_count() const;

  // ---- The generic operations on a list of entry references. ----
  // Binary search over the ids, a fixed number of steps for a given count: the entry's index, or
  // where it would be inserted.
  // Inlined into every typed read: a read is a few compares of ids held in the list itself.
  [[gnu::always_inline]] static Found find(std::span<const EntryRef> entries, PropertyId id) {
    if (entries.empty()) return {false, 0};
    std::size_t base = 0;
    std::size_t size = entries.size();
    while (size > 1) {
      const std::size_t half = size / 2;
      const std::size_t mid = base + half;
      // Written without a branch on the comparison so the loop's shape does not depend on the ids.
      base = entries[mid].id() <= id ? mid : base;
      size -= half;
    }
    const PropertyId at = entries[base].id();
    if (at == id) return {true, base};
    return {false, at < id ? base + 1 : base};
  }
  [[gnu::always_inline]] static const StyleProperty* get(std::span<const EntryRef> entries, PropertyId id) {
    const Found found = find(entries, id);
    return found.found ? &*entries[found.index] : nullptr;
  }
  // Bad indices stop the program.
  static void insert_at(EntryList& entries, std::size_t index, StyleProperty value);
  static void replace_at(std::span<EntryRef> entries, std::size_t index, StyleProperty value);
  static void remove_at(EntryList& entries, std::size_t index);
  // The list of `style`, held by it alone: copied (references only) when shared.
  static EntryList& make_mut(Style& style);
  // The entry at `index` for writing when `entries` holds its only reference, else nullptr.
  static StyleProperty* entry_mut(std::span<EntryRef> entries, std::size_t index);
  // The last step of a get-or-insert: the entry at `index`, which must be held alone and be of
  // property `id`; stops with the detached or the wrong-kind message otherwise.
  static StyleProperty& entry_for_write(std::span<EntryRef> entries, std::size_t index, PropertyId id);

  // ---- Typed reads: the entry's payload, else the schema default. Never allocate. ----
  template <PropertyId Id>
  static const PayloadOf<Id>& read(std::span<const EntryRef> entries) {
    if (const StyleProperty* property = get(entries, Id)) return property->get<Id>();
    return ComputedStyle::shared_default().*PropertyField<Id>::member;
  }
  template <PropertyId Id>
  const PayloadOf<Id>& read() const {
    return read<Id>(entries());
  }

#define VESK_UI_GETTER(id, field, getter, type, init, kind, key) \
  const type& getter() const { return read<id>(); }
#define VESK_UI_NO_GETTER(id, field, getter, type, init, kind, key)
  VESK_UI_STYLE_SCHEMA(VESK_UI_GETTER, VESK_UI_NO_GETTER)
#undef VESK_UI_GETTER
#undef VESK_UI_NO_GETTER
  // The same reads under the schema's names where the getter's name differs.
  const PayloadOf<21>& font_weight() const { return read<21>(); }
  const PayloadOf<23>& font_family() const { return read<23>(); }
  const PayloadOf<27>& text_motion() const { return read<27>(); }
  const PayloadOf<30>& elevation() const { return read<30>(); }
  const PayloadOf<44>& grid_template() const { return read<44>(); }
  const PayloadOf<46>& direction() const { return read<46>(); }
  const PayloadOf<50>& aspect_ratio() const { return read<50>(); }
  const PayloadOf<52>& anchor_target() const { return read<52>(); }
  const PayloadOf<56>& scroll_fill() const { return read<56>(); }
  const PayloadOf<61>& box_style() const { return read<61>(); }
  const PayloadOf<67>& described_by() const { return read<67>(); }
  const PayloadOf<68>& expanded() const { return read<68>(); }
  const PayloadOf<69>& a11y_hidden() const { return read<69>(); }
  const PayloadOf<75>& labelled_by() const { return read<75>(); }
  const PayloadOf<76>& invalid() const { return read<76>(); }
  const PayloadOf<78>& inert() const { return read<78>(); }
  const PayloadOf<79>& basis_percent() const { return read<79>(); }
  const PayloadOf<88>& semantics() const { return read<88>(); }
  const PayloadOf<91>& motion_ghost() const { return read<91>(); }
  const PayloadOf<92>& reveal() const { return read<92>(); }
  const PayloadOf<93>& screen_transition() const { return read<93>(); }

  // The font of a text run at `size`: weight 0 reads as 400 and is capped at 1000; tabular when
  // property 29 is set, else as the text properties say.
  vesk_text::FontRequest font_request(float size) const;
  // The font size when it is above 0 (a NaN is not), else `fallback`: the widgets and the host
  // pass 16, inline layout the inherited size.
  float font_size_or_default(float fallback) const;

  // Text, placeholder, caret and selection colours of a text field under `theme`, each from its
  // property when set, else derived from the text colour or taken from the theme.
  std::array<std::array<float, 4>, 4> input_colors(const theme::Theme& theme) const;

  // ---- Typed setters: the empty value (or the listed one) removes, anything else is stored in a
  // new entry, also when equal to the stored value. ----
  void set_padding(Edges value);  // removes when all four bit patterns are zero
  void set_margin(Edges value);
  void set_width(OptionalFloat value);  // removes when absent
  void set_height(float value);         // stores present(value), never removes
  void set_min_height(float value);
  void set_flex_one();
  void set_gap(float value);  // removes when the bit pattern is zero
  void set_border_width(float value);
  void set_radius(float value);
  void set_font_size(float value);
  void set_prop_30(float value);
  void set_backdrop_blur(float value);
  void set_background(ColorValue value);  // removes when unset
  void set_fg(ColorValue value);
  void set_border_color(ColorValue value);
  void set_weight(std::uint16_t value);  // removes when 0
  void set_z_index(std::int16_t value);
  void set_family(std::string value);  // removes when empty
  void set_effects(EffectList value);
  void set_wrap(bool value);  // true stores, false removes
  void set_italic(bool value);
  void set_clip(bool value);
  void set_grid_template(Boxed<GridTemplate> value);  // removes when absent
  void set_grid_placement(std::optional<GridPlacement> value);
  void set_theme_role(std::optional<RoleId> value);
  void set_prop_64(float value);          // stores present(value), never removes
  void set_prop_89(Transform2d value);    // removes when equal to the default bit for bit
  void set_prop_91();                     // stores true
  // Any of the properties a role style writes, by the one write rule (the empty value removes).
  template <PropertyId Id>
  void put(PayloadOf<Id> value);

  // ---- Write only when changed: an unchanged value leaves the list (shared or not) alone. ----
  void update_padding(Edges value);                      // unchanged: equal bit patterns
  void update_width(OptionalFloat value);                // unchanged: both absent or equal bits
  void update_background(ColorValue value);              // unchanged: both unset
  void update_grid_placement(std::optional<GridPlacement> value);  // unchanged: both absent
  void update_direction(std::uint8_t value);             // always stored, never removed
  void update_table_column_widths(Words value);          // unchanged: equal elements
  void update_surface(OptionalText value);               // unchanged: both absent or equal bytes
  void update_surface_role(std::optional<RoleId> value);
  void update_label(OptionalText value);
  void update_opacity(float value);                      // unchanged: present with equal bits
  void set_states(Boxed<UiInteractionStyle> value);      // unchanged: both absent
  void set_theme(ThemeHandle value);                     // unchanged: both absent
  void ensure_clip();                                    // only ever sets the flag
  void ensure_wrap();
  void ensure_motion_ghost();

  // ---- Get-or-insert for in-place writing: inserts the property's start value when absent, takes
  // a private copy when another list shares the entry, and returns the payload for writing. ----
  float& font_size_mut();                          // starts 0.0
  AttributeList& prop_81_mut();                    // starts empty
  Boxed<InputSpec>& text_input_mut();              // starts as a default InputSpec
  Boxed<UiInteractionStyle>& states_mut();         // starts absent
  A11yState& a11y_state_mut();                     // starts as the default record
  FocusSpec& focus_mut();                          // starts as the default record
  ElementMotionBox& prop_90_mut();                 // starts as the motion factory's record
  // The same, and a present property whose record is still missing gets one from the motion
  // factory too, so the transition setter and the animator always find a record to write (it
  // stays missing only while no factory is installed).
  ElementMotionBox& prop_90_record_mut();
  bool& prop_94_mut();                             // starts false; set by a press binding

  // Whether the element has a press handler (property 94): what hit testing accepts as a target.
  bool prop_94() const { return interactive(); }
  // Whether the node hangs as an overlay outside the ordinary flow: property 52 set, or property
  // 51 pinning it (codes 0, 1 and 6; the 3 that role styles write pins nothing).
  bool is_anchored() const;
  ThemeHandle& theme_mut();                        // starts absent

 private:
  friend class StyleReleaseRun;
  struct List;
  explicit Style(List* list) : list_(list) {}
  // What a style moved from holds: an empty list no handle counts, shared by every thread and
  // never freed, so a move writes two pointers and no count.
  static List moved_from_;

  // The typed setter's shape: remove when `remove`, else store in a new entry.
  template <PropertyId Id>
  void store(PayloadOf<Id> value, bool remove);
  // The same, removing exactly when the value is the empty value of its kind.
  template <PropertyId Id>
  void store_unless_empty(PayloadOf<Id> value);
  template <PropertyId Id, class Start>
  PayloadOf<Id>& get_or_insert(Start start);

  List* list_;
};

// Kept here, not beside the other definitions, so every read reaches its entry without a call.
struct EntryRef::Block {
  explicit Block(StyleProperty v) : value(std::move(v)) {}
  std::atomic<std::uint32_t> count{1};
  StyleProperty value;
};

inline const StyleProperty& EntryRef::operator*() const { return entry_->value; }

struct Style::List {
  // A count no holder reaches, for the uncounted list: it never reads as held alone.
  static constexpr std::uint32_t kUncounted = 0x8000'0000u;
  struct Uncounted {};
  constexpr explicit List(Uncounted) : count(kUncounted) {}
  explicit List(std::vector<EntryRef> e) : entries(std::move(e)) {}
  // A list holding new references to the entries of `shared`.
  struct CopyOf {};
  List(CopyOf, const EntryList& shared) : entries(std::span<const EntryRef>(shared.data(), shared.size())) {}
  std::atomic<std::uint32_t> count{1};
  EntryList entries;
};

inline constinit Style::List Style::moved_from_{Style::List::Uncounted{}};

inline std::span<const EntryRef> Style::entries() const { return list_->entries; }

// The handle's counting, inline: layout copies and drops styles for every node it lays out.
inline Style::Style(const Style& other) : list_(other.list_) {
  if (list_ != &moved_from_) style_detail::add_reference(list_->count);
}

// The style moved from reads as empty.
inline Style::Style(Style&& other) noexcept : list_(std::exchange(other.list_, &moved_from_)) {}

inline Style& Style::operator=(const Style& other) {
  Style copy(other);
  std::swap(list_, copy.list_);
  return *this;
}

inline Style& Style::operator=(Style&& other) noexcept {
  std::swap(list_, other.list_);
  return *this;
}

inline Style::~Style() {
  if (list_ != &moved_from_ && style_detail::drop_reference(list_->count)) delete list_;
}

// Releases many styles at once, such as those of a tree being freed. Elements built alike share
// one list (see shared_writes.h) and each element holds it twice, in its style and its kept hashes:
// released one by one, every element would cost two locked decrements of that one count. A run of
// styles holding the same list gives its references back with one decrement when the run ends.
class StyleReleaseRun {
 public:
  StyleReleaseRun() = default;
  StyleReleaseRun(const StyleReleaseRun&) = delete;
  StyleReleaseRun& operator=(const StyleReleaseRun&) = delete;
  ~StyleReleaseRun() { finish(); }

  // `style` gives its reference to the run and reads as empty from then on.
  void release(Style& style) {
    Style::List* const list = std::exchange(style.list_, &Style::moved_from_);
    if (list == &Style::moved_from_) return;
    if (list != list_) {
      finish();
      list_ = list;
    }
    ++held_;
  }
  // Gives back the references of the run so far.
  void finish() {
    if (held_ == 0) return;
    Style::List* const list = std::exchange(list_, nullptr);
    const std::uint32_t held = std::exchange(held_, 0);
    if (style_detail::drop_reference(list->count, held)) delete list;
  }

 private:
  Style::List* list_ = nullptr;
  std::uint32_t held_ = 0;
};

// Writes property Id as `value`, inserting or replacing its entry whatever the value (no write
// rule): a new entry, the list copied first when shared.
template <PropertyId Id>
void put_entry(Style& style, PayloadOf<Id> value) {
  EntryList& entries = Style::make_mut(style);
  const Style::Found found = Style::find(entries, Id);
  StyleProperty property = StyleProperty::make<Id>(std::move(value));
  if (found.found) {
    Style::replace_at(entries, found.index, std::move(property));
  } else {
    Style::insert_at(entries, found.index, std::move(property));
  }
}

}  // namespace vesk_ui
