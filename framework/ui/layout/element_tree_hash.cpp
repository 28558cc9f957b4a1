#include "framework/ui/layout/element_tree_hash.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/base/hash.h"
#include "framework/base/overloaded.h"
#include "framework/base/prefetch.h"
#include "framework/ui/layout/hash_bytes.h"
#include "framework/ui/layout/node_signature.h"
#include "framework/ui/layout/value_hasher.h"
#include "framework/ui/style/text_form.h"

namespace vesk_ui {
namespace {

using hash_bytes::write_optional_string;
using hash_bytes::write_presence;
using hash_bytes::write_string;

// Every NaN is written as the one quiet NaN: the subtree value the kept hash is checked against
// counts every NaN as one, so trees differing only in a NaN's payload must hash alike too.
template <class T>
void write_tree_number(vesk::SipHash13& hasher, T value) {
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(value)) value = std::numeric_limits<T>::quiet_NaN();
  }
  hash_bytes::write_number(hasher, value);
}

void write_tree_optional_float(vesk::SipHash13& hasher, const std::optional<float>& value) {
  write_presence(hasher, value.has_value());
  if (value) write_tree_number(hasher, *value);
}

// In kind order: codes 0 to 48.
constexpr std::array<std::string_view, kElementKindCount> kTagNames{
    "flex",    "box",     "stack",   "grid",       "section",     "text",     "heading", "button",   "icon_button",
    "icon",    "",        "link",    "image",      "spacer",      "radial_rect", "stage", "scroll",  "table",
    "table_row", "th",    "td",      "thead",      "tbody",       "header",   "main",    "footer",   "nav",
    "article", "ul",      "li",      "dl",         "dt",          "dd",       "label",   "field-label", "fieldset",
    "legend",  "select",  "option",  "switch",     "noscript",    "details",  "summary", "form",     "p",
    "inline",  "blockquote", "pre",  "ol",
};

template <class E>
void write_discriminant(vesk::SipHash13& hasher, E value) {
  write_tree_number<std::uint64_t>(hasher, static_cast<std::uint64_t>(value));
}

template <class T>
void write_text_form(vesk::SipHash13& hasher, const T& value) {
  write_string(hasher, text_form_of(value));
}

// A boxed record writes its text form, an absent one the text of an absent optional.
template <class T>
void write_boxed_text_form(vesk::SipHash13& hasher, const Boxed<T>& value) {
  write_string(hasher, value ? text_form_of(std::optional<T>(*value)) : text_form_of(std::optional<T>()));
}

// A property the style does not hold reads as its default, whose text is written once per process
// instead of once per element.
template <PropertyId Id>
void write_property_text(vesk::SipHash13& hasher, const Style& style) {
  if (Style::get(style.entries(), Id) == nullptr) {
    static const std::string kDefaultText = text_form_of(ComputedStyle::shared_default().*PropertyField<Id>::member);
    write_string(hasher, kDefaultText);
    return;
  }
  write_text_form(hasher, style.read<Id>());
}

template <PropertyId Id>
void write_boxed_property_text(vesk::SipHash13& hasher, const Style& style) {
  using Record = std::remove_cvref_t<decltype(*style.read<Id>())>;
  if (!style.read<Id>()) {
    static const std::string kAbsentText = text_form_of(std::optional<Record>());
    write_string(hasher, kAbsentText);
    return;
  }
  write_boxed_text_form(hasher, style.read<Id>());
}

template <NamedEnum E>
void write_enum_text(vesk::SipHash13& hasher, E value) {
  write_string(hasher, enum_name(value));
}

void write_flag(vesk::SipHash13& hasher, bool value) { write_tree_number<std::uint8_t>(hasher, value ? 1 : 0); }

void write_kind(vesk::SipHash13& hasher, const ElementKind& kind) {
  if (const auto* leaf = std::get_if<ElementKind::Leaf>(&kind.value)) {
    // The widget writes its own state straight into the tree's hasher, after its type name.
    if (!leaf->widget) {
      write_string(hasher, "");
      return;
    }
    write_string(hasher, leaf->widget->type_name());
    leaf->widget->layout_hash(hasher);
    return;
  }
  write_string(hasher, kind_tag_name(kind.code()));
  std::visit(vesk::Overloaded{
                 [&](const ElementKind::Flex& flex) {
                   write_enum_text(hasher, flex.axis);
                   write_enum_text(hasher, flex.main);
                   write_enum_text(hasher, flex.cross);
                 },
                 [&](const ElementKind::Text& text) { write_tree_number(hasher, text.max_lines); },
                 [&](const ElementKind::Heading& heading) {
                   write_tree_number(hasher, heading.level);
                   write_tree_number(hasher, heading.max_lines);
                 },
                 [&](const ElementKind::IconButton& button) { write_string(hasher, button.icon); },
                 [&](const ElementKind::Icon& icon) { write_string(hasher, icon.name); },
                 [&](const ElementKind::Image& image) { write_string(hasher, image.src); },
                 [&](const ElementKind::RadialRect& radial) {
                   const RadialRectSpec& spec = radial.value;
                   for (const float value : {spec.x, spec.y, spec.w, spec.h, spec.radius, spec.cx, spec.cy, spec.rx,
                                             spec.ry, spec.alpha, spec.inner}) {
                     write_tree_number(hasher, value);
                   }
                   write_tree_number(hasher, spec.slices);
                 },
                 [&](const ElementKind::Slot& slot) { write_string(hasher, slot.id); },
                 [&](const ElementKind::Scroll& scroll) { write_tree_number(hasher, scroll.offset_y); },
                 [&](const ElementKind::TableHeader& cell) { write_tree_number(hasher, cell.max_lines); },
                 [&](const ElementKind::TableCell& cell) { write_tree_number(hasher, cell.max_lines); },
                 [&](const ElementKind::DefinitionTerm& term) { write_tree_number(hasher, term.max_lines); },
                 [&](const ElementKind::DefinitionData& data) { write_tree_number(hasher, data.max_lines); },
                 [&](const ElementKind::FieldLabel& label) { write_string(hasher, label.target); },
                 [&](const ElementKind::Select& select) { write_string(hasher, select.value); },
                 [&](const ElementKind::Option& option) { write_string(hasher, option.value); },
                 [&](const ElementKind::Switch& control) { write_flag(hasher, control.on); },
                 [&](const ElementKind::Details& details) { write_flag(hasher, details.open); },
                 [&](const ElementKind::Form& form) {
                   write_string(hasher, form.action);
                   write_discriminant(hasher, form.method);
                 },
                 [&](const ElementKind::Inline& span) { write_discriminant(hasher, span.mark); },
                 [&](const ElementKind::CodeBlock& code) { write_string(hasher, code.language); },
                 [&](const ElementKind::OrderedList& list) { write_tree_number(hasher, list.start); },
                 [](const auto&) {},
             },
             kind.value);
}

// Each field of the text properties in declaration order: flags as one byte, optional
// enumerations as the presence word and the discriminant.
struct TextPropertyWriter {
  vesk::SipHash13& hasher;
  template <class V>
  void operator()(std::string_view, const V& value) {
    if constexpr (std::is_same_v<V, bool>) {
      write_flag(hasher, value);
    } else {
      write_presence(hasher, value.has_value());
      if (value) write_discriminant(hasher, *value);
    }
  }
};

void write_style(vesk::SipHash13& hasher, const Style& style) {
  for (const float value : style.padding()) write_tree_number(hasher, value);
  for (const float value : style.margin()) write_tree_number(hasher, value);
  write_tree_optional_float(hasher, style.width());
  write_tree_optional_float(hasher, style.height());
  write_tree_optional_float(hasher, style.min_height());
  write_tree_optional_float(hasher, style.max_height());
  write_tree_optional_float(hasher, style.max_width());
  write_tree_number(hasher, style.flex());
  write_tree_number(hasher, style.gap());
  write_property_text<11>(hasher, style);
  write_property_text<13>(hasher, style);
  write_property_text<17>(hasher, style);
  write_tree_number(hasher, style.border_width());
  write_tree_number(hasher, style.radius());
  write_tree_number(hasher, style.font_size());
  write_tree_number(hasher, style.read<30>());
  write_property_text<31>(hasher, style);
  write_tree_number(hasher, style.read<32>());
  write_tree_optional_float(hasher, style.read<33>());
  write_tree_number(hasher, style.read<34>());
  write_property_text<35>(hasher, style);
  write_property_text<41>(hasher, style);
  write_optional_string(hasher, style.read<57>());

  const auto& dialog = style.read<72>();
  write_presence(hasher, dialog.has_value());
  if (dialog) {
    write_flag(hasher, dialog->open);
    write_flag(hasher, dialog->light_dismiss);
  }
  write_flag(hasher, style.read<73>());
  const auto& command = style.read<74>();
  write_presence(hasher, command.has_value());
  if (command) {
    write_tree_number<std::uint64_t>(hasher, command->value.index());
    std::visit([&](const auto& step) { write_string(hasher, step.target); }, command->value);
  }
  write_flag(hasher, style.read<43>());
  write_flag(hasher, style.read<55>());

  const auto& input = style.read<82>();
  const std::optional<InputType> input_type = input ? input->type() : std::nullopt;
  write_presence(hasher, input_type.has_value());
  if (input_type) write_discriminant(hasher, *input_type);

  TextPropertyWriter text_writer{hasher};
  style.read<60>().fields(text_writer);
  write_property_text<61>(hasher, style);
  write_boxed_property_text<85>(hasher, style);

  const auto& transition = style.read<86>();
  write_presence(hasher, transition.has_value());
  if (transition) {
    write_tree_number<std::uint64_t>(hasher, transition->duration.value.index());
    std::visit(vesk::Overloaded{
                   [&](const MotionDuration::Ms& ms) { write_tree_number<std::uint32_t>(hasher, ms.value); },
                   [&](const MotionDuration::Token& token) { write_discriminant(hasher, token.value); },
               },
               transition->duration.value);
    write_text_form(hasher, transition->curve);
  }
}

}  // namespace

std::string_view kind_tag_name(std::uint8_t kind_code) {
  return kind_code < kTagNames.size() ? kTagNames[kind_code] : std::string_view();
}

void Element::hash_into(vesk::SipHash13& hasher, const Element& element) {
  write_string(hasher, element.name_text());
  write_kind(hasher, element.kind);
  write_style(hasher, element.style);
  for (const Element& child : element.children) hash_into(hasher, child);
}

namespace {

// The tree hashes taken last on this thread, by the value of the tree each was taken from: an equal
// value gives the same hash without writing the tree out again. Kept here rather than in the root
// element, so that no element of a tree carries room that only a root asking for its hash uses.
struct TakenTreeHash {
  std::uint64_t value = 0;
  std::uint64_t hash = 0;
  bool known = false;
};
constexpr std::size_t kTakenTreeHashes = 8;  // a few surfaces' roots, each asked once or twice a frame

// The value is a hash already: its low bits choose the slot.
TakenTreeHash& taken_tree_hash(std::uint64_t value) {
  thread_local std::array<TakenTreeHash, kTakenTreeHashes> taken;
  return taken[value % kTakenTreeHashes];
}

}  // namespace

std::uint64_t element_tree_hash(const Element& root) {
  const std::optional<std::uint64_t> value = element_subtree_value(root, SubtreeValue::Tree);
  if (value) {
    if (const TakenTreeHash& taken = taken_tree_hash(*value); taken.known && taken.value == *value) return taken.hash;
  }
  vesk::SipHash13 hasher(0, 0);
  Element::hash_into(hasher, root);
  const std::uint64_t hash = hasher.finish();
  if (value) taken_tree_hash(*value) = TakenTreeHash{*value, hash, true};
  return hash;
}

namespace {

// The kinds few elements have, out of line so that the walks' common path stays small: a Leaf by
// its widget's identity, type, layout state and description, every other kind through the visit.
// The hasher goes in and comes back by value, so that the common path keeps it in a register.
[[gnu::noinline]] ValueHasher hash_rare_kind_payload(ValueHasher hasher, const ElementKind& kind) {
  if (const auto* leaf = std::get_if<ElementKind::Leaf>(&kind.value)) {
    hasher.word(reinterpret_cast<std::uintptr_t>(leaf->widget.get()));
    if (!leaf->widget) return hasher;
    hasher.text(leaf->widget->type_name());
    vesk::SipHash13 state(0, 0);
    leaf->widget->layout_hash(state);
    hasher.word(state.finish());
    thread_local std::string description;
    description.clear();
    leaf->widget->description(description);
    hasher.text(description);
    return hasher;
  }
  std::visit([&](const auto& payload) { hash_value(hasher, payload); }, kind.value);
  return hasher;
}

// Every field of the kind's payload, without its index. The kinds most elements have are hashed inline.
[[gnu::always_inline]] inline void hash_kind_payload(ValueHasher& hasher, const ElementKind& kind) {
  if (const auto* flex = std::get_if<ElementKind::Flex>(&kind.value)) {
    hash_value(hasher, *flex);
    return;
  }
  if (const auto* box = std::get_if<ElementKind::Box>(&kind.value)) {
    hash_value(hasher, *box);
    return;
  }
  hasher = hash_rare_kind_payload(hasher, kind);
}

// The kind whole: its index, then its payload.
[[gnu::always_inline]] inline void hash_whole_kind(ValueHasher& hasher, const ElementKind& kind) {
  hasher.word(kind.value.index());
  hash_kind_payload(hasher, kind);
}

void hash_pointer(ValueHasher& hasher, const void* pointer) { hasher.word(reinterpret_cast<std::uintptr_t>(pointer)); }

// The first of the two words packing the small fields, with `present` the bits of the rare parts'
// shared records and `rare_bits` those of its binding (18) and tag (19).
[[gnu::always_inline]] inline std::uint64_t small_fields_word(const Element& element, std::uint64_t present,
                                                               std::uint64_t rare_bits) {
  const auto bit = [](bool value, int at) { return value ? std::uint64_t{1} << at : 0; };
  // The four bytes in order, the first the highest: one load where the host stores them lowest first.
  std::uint32_t packed = 0;
  std::memcpy(&packed, element.interaction.data(), sizeof(packed));
  if constexpr (std::endian::native == std::endian::little) packed = std::byteswap(packed);
  const std::uint64_t interaction = packed;
  return present | rare_bits | bit(element.scope.has_value(), 16) | bit(element.text.has_value(), 17) |
         bit(element.order.has_value(), 20) | bit(element.wrapper_flag, 21) | bit(element.slot_marker, 22) |
         static_cast<std::uint64_t>(element.binding_kind) << 24 | static_cast<std::uint64_t>(element.layout_role) << 28 |
         interaction << 32;
}

// The fields read after the rare parts' shared records: the scope pair and the text field.
[[gnu::always_inline]] inline void hash_scope_and_text(ValueHasher& hasher, const Element& element) {
  if (element.scope) [[unlikely]] {
    hasher.word(element.scope->tag);
    hasher.word(element.scope->first);
    hasher.word(element.scope->second);
  }
  if (element.text) [[unlikely]] hasher.text(*element.text);
}

// `hash_other_fields` for an element with its own record of rare parts, out of line: few have one.
// The hasher goes by value, as for the rare kinds.
[[gnu::noinline]] ValueHasher hash_fields_with_rare_parts(ValueHasher hasher, const Element& element,
                                                          const ElementExtras& rare, std::uint64_t second_word) {
  const ElementHandlers& h = rare.handlers;
  const std::array<const void*, ElementHandlers::kSlotCount + 1> shared = {
      h.gesture.get(),  h.press.get(),        h.key.get(),         h.key_down.get(),   h.pointer.get(),
      h.focus_change.get(), h.focus_visible.get(), h.dismiss.get(), h.keyed_data.get(), h.keyed_event.get(),
      h.scroll.get(),   static_cast<const void*>(h.input.get()), h.input_hook.get(), h.record.get(),
      rare.editor_rules.get()};
  std::uint64_t present = 0;
  for (std::size_t i = 0; i < shared.size(); ++i) present |= shared[i] ? std::uint64_t{1} << i : 0;
  const std::uint64_t rare_bits = (rare.binding.has_value() ? std::uint64_t{1} << 18 : 0) |
                                  (rare.tag.has_value() ? std::uint64_t{1} << 19 : 0);
  hasher.word(small_fields_word(element, present, rare_bits));
  hasher.word(second_word);
  for (const void* pointer : shared) {
    if (pointer) hash_pointer(hasher, pointer);
  }
  hash_scope_and_text(hasher, element);
  if (rare.binding) {
    hash_pointer(hasher, rare.binding->context.get());
    hash_pointer(hasher, rare.binding->first.get());
    hash_pointer(hasher, rare.binding->second.get());
  }
  if (rare.tag) {
    hasher.text(std::string_view(reinterpret_cast<const char*>(rare.tag->data()), rare.tag->size()));
  }
  return hasher;
}

// The element's fields beside its name, its kind's payload and its style, for the whole value: the
// small ones, the kind's index among them, packed into two words, then only the optional parts
// present, the shared records by identity.
[[gnu::always_inline]] inline void hash_other_fields(ValueHasher& hasher, const Element& element) {
  const std::uint64_t second_word = std::uint64_t{element.slot_origin.flag} |
                                    std::uint64_t{element.slot_origin.slot} << 16 |
                                    std::uint64_t{element.order.value_or(0)} << 32 |
                                    std::uint64_t{element.kind.value.index()} << 48;
  const ElementExtras* extras = element.extras_if_any();
  if (extras != nullptr) [[unlikely]] {
    hasher = hash_fields_with_rare_parts(hasher, element, *extras, second_word);
    return;
  }
  // Most elements have no rare parts: the words the empty record gives, without reading it.
  hasher.word(small_fields_word(element, 0, 0));
  hasher.word(second_word);
  hash_scope_and_text(hasher, element);
}

[[gnu::noinline]] bool rare_parts_hold_unvalued_part(const ElementExtras& rare) {
  return rare.component.has_value() || rare.region.present() || rare.template_instance || rare.class_bindings ||
         rare.runtime || rare.runtime_view || rare.runtime_ref;
}

[[gnu::always_inline]] inline bool holds_unvalued_part(const Element& element) {
  const ElementExtras* rare = element.extras_if_any();
  return rare != nullptr && rare_parts_hold_unvalued_part(*rare);
}

// A hasher holding the element's own values, for its children's to follow; `style` is its
// `kept_style_hashes` and `child_count` its number of children (a constant where the caller knows
// it). A whole value starts from the word its name and style lists are kept as, a hash already.
[[gnu::always_inline]] inline ValueHasher own_values(const Element& element, const KeptStyleHashes& style, bool whole,
                                                     std::size_t child_count) {
  if (whole) {
    ValueHasher hasher(style.own);
    hash_kind_payload(hasher, element.kind);
    hash_other_fields(hasher, element);
    hasher.word(child_count);
    return hasher;
  }
  ValueHasher hasher(0x3F84D5B5B5470917ULL);
  hasher.word(style.name_value);
  hash_whole_kind(hasher, element.kind);
  hasher.word(style.layout);
  hasher.word(style.looks);
  hasher.word(style.clip ? 1 : 0);
  hasher.word(child_count);
  return hasher;
}

std::optional<std::uint64_t> subtree_value(const Element& element, SubtreeValue use) {
  const bool whole = use == SubtreeValue::Whole;
  if (whole && holds_unvalued_part(element)) return std::nullopt;
  ValueHasher hasher = own_values(element, current_style_hashes(element), whole, element.children.size());
  for (const Element& child : element.children) {
    const std::optional<std::uint64_t> value = subtree_value(child, use);
    if (!value) return std::nullopt;
    hasher.word(*value);
  }
  return hasher.finish();
}

// The earlier tree a walk pairs the given elements with (`element_subtree_entries_releasing`), and
// the elements whose children it released.
struct EarlierPairing {
  std::span<const SubtreeEntry> earlier;
  std::vector<ReleasedChildren>& released;
};
constexpr std::size_t kUnpaired = std::numeric_limits<std::size_t>::max();

// The place of child `index` of the earlier subtree at `at` when that subtree has exactly `count`
// children (children are paired only then), else `kUnpaired`.
std::size_t earlier_child_place(std::span<const SubtreeEntry> earlier, std::size_t at, std::size_t count,
                                std::size_t index) {
  const std::size_t end = at + earlier[at].size;
  if (end > earlier.size()) return kUnpaired;
  std::size_t child = at + 1;
  std::size_t place = kUnpaired;
  for (std::size_t i = 0; i < count; ++i) {
    if (child >= end) return kUnpaired;
    if (i == index) place = child;
    child += earlier[child].size;
  }
  return child == end ? place : kUnpaired;
}

// The walk over a tree just built is bound by the first touch of each element's lines: they are
// asked for ahead of the walk (see the loop over children below).
void prefetch_element(const Element& element) { vesk::prefetch_lines(&element, sizeof(Element)); }

// Released, a paired element counts its name down, which the walk compares by handle only: its line
// is asked for, to be written, while the element's own are read. Its style list is counted down
// once for a whole run of elements holding it (`free_elements`), not by each.
void prefetch_released(const Element& element) { __builtin_prefetch(element.name.get(), 1); }

// The entry of an element without children, as the walk below gives it: most elements of a tree
// are leaves, valued in the loop over their siblings rather than by a walk of their own (a leaf
// has no children to release). Returned whole, so that the loop keeps it in registers.
[[gnu::always_inline]] inline SubtreeEntry leaf_entry(const Element& leaf) {
  const KeptStyleHashes& style = current_style_hashes(leaf);
  if (holds_unvalued_part(leaf)) [[unlikely]] {
    return SubtreeEntry{.value = 0, .size = 1, .valued = false, .anchored = style.anchored};
  }
  const ValueHasher hasher = own_values(leaf, style, true, 0);
  return SubtreeEntry{.value = hasher.finish(), .size = 1, .valued = true, .anchored = style.anchored};
}

// The same walk as `subtree_value` for `Whole`, going on past an unvalued part so that every
// element gets its entry. With a pairing, `earlier_at` is the place of the earlier subtree paired
// with this one (or `kUnpaired`), and children of equal pairs are released (`Element` only).
template <class E>
void record_entries(E& element, std::vector<SubtreeEntry>& out, EarlierPairing* pairing, std::size_t earlier_at) {
  const std::size_t at = out.size();
  out.emplace_back();
  bool valued = !holds_unvalued_part(element);
  const KeptStyleHashes& style = current_style_hashes(element);
  bool anchored = style.anchored;
  const std::size_t count = element.children.size();
  ValueHasher hasher = valued ? own_values(element, style, true, count) : ValueHasher(0);
  const std::span<const SubtreeEntry> earlier = pairing != nullptr ? pairing->earlier : std::span<const SubtreeEntry>();
  const bool paired = pairing != nullptr && earlier_at != kUnpaired;
  if constexpr (!std::is_const_v<E>) {
    if (paired) prefetch_released(element);
  }
  // The place of the earlier subtree paired with the child at hand, found at the first child with
  // children of its own: a leaf needs no pair of its own, as it is released with its parent or not
  // at all, so a parent of leaves only never looks for one.
  std::size_t earlier_child = kUnpaired;
  bool earlier_child_found = !paired;
  constexpr std::size_t kSiblingsAhead = 4;
  for (std::size_t i = 1; i < kSiblingsAhead && i < count; ++i) prefetch_element(element.children[i]);
  for (std::size_t i = 0; i < count; ++i) {
    E& child = element.children[i];
    // Four siblings ahead, and the first children of the next one, whose lines were asked for before.
    if (i + kSiblingsAhead < count) prefetch_element(element.children[i + kSiblingsAhead]);
    if (i + 1 < count && !element.children[i + 1].children.empty()) {
      const auto& next = element.children[i + 1].children;
      prefetch_element(next[0]);
      if (next.size() > 1) prefetch_element(next[1]);
    }
    SubtreeEntry entry;
    if (child.children.empty()) {
      if constexpr (!std::is_const_v<E>) {
        if (paired) prefetch_released(child);
      }
      entry = leaf_entry(child);
      out.push_back(entry);
    } else {
      if (!earlier_child_found) {
        earlier_child = earlier_child_place(earlier, earlier_at, count, i);
        earlier_child_found = true;
      }
      const std::size_t child_at = out.size();
      record_entries(child, out, pairing, earlier_child);
      entry = out[child_at];
    }
    valued = valued && entry.valued;
    anchored = anchored || entry.anchored;
    if (valued) hasher.word(entry.value);
    if (earlier_child != kUnpaired) earlier_child += earlier[earlier_child].size;
  }
  SubtreeEntry& entry = out[at];
  entry.value = valued ? hasher.finish() : 0;
  entry.size = static_cast<std::uint32_t>(out.size() - at);
  entry.valued = valued;
  entry.anchored = anchored;
  if constexpr (!std::is_const_v<E>) {
    if (!paired || !valued || element.children.empty()) return;
    const SubtreeEntry& earlier_entry = earlier[earlier_at];
    if (!earlier_entry.valued || earlier_entry.value != entry.value || earlier_entry.size != entry.size) return;
    // The elements below released earlier are released with these children: only this one stays listed.
    std::vector<ReleasedChildren>& released = pairing->released;
    while (!released.empty() && released.back().earlier_at > earlier_at) released.pop_back();
    released.push_back(ReleasedChildren{&element, earlier_at});
    free_elements(std::move(element.children));
  }
}

// The element of the tree `root` (with its entries) at pre-order place `at`.
const Element& element_at(const Element& root, std::span<const SubtreeEntry> entries, std::size_t at) {
  const Element* element = &root;
  std::size_t place = 0;
  while (place != at) {
    std::size_t child = place + 1;
    const Element* next = nullptr;
    for (const Element& candidate : element->children) {
      if (at < child + entries[child].size) {
        next = &candidate;
        break;
      }
      child += entries[child].size;
    }
    if (next == nullptr) return *element;  // entries that do not describe the tree: stop where they part
    element = next;
    place = child;
  }
  return *element;
}

}  // namespace

std::optional<std::uint64_t> element_subtree_value(const Element& root, SubtreeValue use) {
  return subtree_value(root, use);
}

std::optional<std::uint64_t> element_subtree_entries(const Element& root, std::vector<SubtreeEntry>& out) {
  out.clear();
  record_entries(root, out, nullptr, kUnpaired);
  return out.front().valued ? std::optional<std::uint64_t>(out.front().value) : std::nullopt;
}

std::optional<std::uint64_t> element_subtree_entries_releasing(Element& root, std::span<const SubtreeEntry> earlier,
                                                               std::vector<SubtreeEntry>& out,
                                                               std::vector<ReleasedChildren>& released) {
  out.clear();
  released.clear();
  EarlierPairing pairing{earlier, released};
  record_entries(root, out, &pairing, earlier.empty() ? kUnpaired : 0);
  return out.front().valued ? std::optional<std::uint64_t>(out.front().value) : std::nullopt;
}

void restore_released_children(std::span<const ReleasedChildren> released, const Element& earlier_root,
                               std::span<const SubtreeEntry> earlier) {
  for (const ReleasedChildren& entry : released) {
    const Element& source = element_at(earlier_root, earlier, entry.earlier_at);
    std::vector<Element> children;
    children.reserve(source.children.size());
    for (const Element& child : source.children) children.push_back(child.clone());
    entry.element->children = std::move(children);
  }
}

}  // namespace vesk_ui
