/*
 * Condenses an element into a layout signature and a style signature, so that a change in either
 * can be noticed by comparing one word. Each signature exists as a text hashed with FNV-1a and as
 * a value fed straight into a ValueHasher; the two forms give different numbers and must not be
 * compared with each other. Masks over the property ids decide which style entries go into which
 * value, and ids outside both are left to differs_outside_signatures. kept_style_hashes stores the
 * results on the element and renews the name's part and the style's part separately.
 */
#include "framework/ui/layout/node_signature.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "framework/base/hash.h"
#include "framework/ui/layout/geometry_projection.h"
#include "framework/ui/layout/value_hasher.h"
#include "framework/ui/style/style_equality.h"
#include "framework/ui/style/text_form.h"

namespace vesk_ui {
namespace {

constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

// Changes to these properties move neither signature, and direction (46), aspect_ratio (50) and
// basis_percent (79) are among them, so a caller must check them separately. Together with the two
// lists further down, the ids from 0 to 95 are all covered. The array size must match the list:
// one id too few would leave a trailing zero, which marks property 0.
constexpr std::array<PropertyId, 37> kOutside = {2,  3,  12, 14, 15, 16, 27, 28, 29, 36, 44, 45, 46,
                                                 47, 48, 49, 50, 51, 52, 53, 55, 56, 59, 62, 63, 64,
                                                 79, 80, 81, 83, 84, 89, 90, 91, 92, 93, 94};

// Turns the list into a table indexed by id, so that a walk over entries tests each one with a
// single read. It is evaluated at compile time, where an id beyond the table would be an error.
constexpr std::array<bool, kPropertyCount> outside_mask() {
  std::array<bool, kPropertyCount> mask{};
  for (const PropertyId id : kOutside) mask[id] = true;
  return mask;
}

void plain(std::string& out, float value) { append_float_plain(out, value); }
void plain(std::string& out, bool value) { out += value ? "true" : "false"; }
// Text has to arrive as a string_view or a std::string. A bare literal would pick the bool
// overload, because pointer to bool is a standard conversion and ranks ahead of the string_view
// constructor.
void plain(std::string& out, std::string_view value) { out += value; }
template <TextInteger I>
void plain(std::string& out, I value) {
  text_form(value, out);
}

void four_plain(std::string& out, const Edges& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out.push_back(',');
    plain(out, values[i]);
  }
}

// Only the duration and the curve are written, so a change to anything else in the transition
// leaves the signature text alone. payload_hash makes the same choice for the hashed form.
void transition_timing_text(std::string& out, const Boxed<TransitionSpec>& transition) {
  if (!transition) {
    out += "None";
    return;
  }
  text_form(std::optional<std::pair<MotionDuration, EasingValue>>(std::pair{transition->duration, transition->curve}),
            out);
}

// A one-byte value whose reserved code marks absence, written as an optional.
template <class T>
std::optional<T> unless_absent(std::uint8_t value, std::uint8_t absent) {
  // With 2 as the absent code for a flag, 2 gives no value, 0 gives false and 1 gives true.
  if (value == absent) return std::nullopt;
  if constexpr (std::is_same_v<T, bool>) {
    return value != 0;
  } else {
    return static_cast<T>(value);
  }
}

// A leaf without a widget gives an empty text.
std::string widget_text(const ElementKind::Leaf& leaf) {
  std::string text;
  if (leaf.widget) leaf.widget->description(text);
  return text;
}

// `fixed` says that the style sets both width and height. The text a kind shows is then left out,
// so editing a label in a box of fixed size does not change the layout signature. Line limits,
// heading levels and icon names are written either way. hash_layout_kind must make the same
// choices.
void layout_kind_piece(std::string& out, const ElementKind& kind, bool fixed) {
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, ElementKind::Flex>) {
          out += "flex:";
          text_form(k.axis, out);
          out.push_back(':');
          text_form(k.main, out);
          out.push_back(':');
          text_form(k.cross, out);
        } else if constexpr (std::is_same_v<K, ElementKind::Box>) {
          out += "box";
        } else if constexpr (std::is_same_v<K, ElementKind::Stack>) {
          out += "stack";
        } else if constexpr (std::is_same_v<K, ElementKind::Section>) {
          out += "section";
        } else if constexpr (std::is_same_v<K, ElementKind::Text>) {
          out += "text:";
          plain(out, k.max_lines);
          if (!fixed) {
            out.push_back(':');
            out += k.value;
          }
        } else if constexpr (std::is_same_v<K, ElementKind::Heading>) {
          out.push_back('h');
          plain(out, k.level);
          out.push_back(':');
          plain(out, k.max_lines);
          if (!fixed) {
            out.push_back(':');
            out += k.value;
          }
        } else if constexpr (std::is_same_v<K, ElementKind::Button>) {
          out += "btn";
          if (!fixed) {
            out.push_back(':');
            out += k.label;
          }
        } else if constexpr (std::is_same_v<K, ElementKind::IconButton>) {
          out += "ibtn:";
          out += k.icon;
          if (!fixed) {
            out.push_back(':');
            out += k.label;
          }
        } else if constexpr (std::is_same_v<K, ElementKind::Icon>) {
          out += "icon:";
          out += k.name;
        } else if constexpr (std::is_same_v<K, ElementKind::Leaf>) {
          out += "leaf:";
          vesk::SipHash13 hasher(0, 0);
          // Without a widget the type name is missing, but the hash field is still written, from a
          // hasher that was fed nothing.
          if (k.widget) {
            out += k.widget->type_name();
            k.widget->layout_hash(hasher);
          }
          out.push_back(':');
          plain(out, hasher.finish());
          if (!fixed) {
            out.push_back(':');
            out += widget_text(k);
          }
        } else if constexpr (std::is_same_v<K, ElementKind::Link>) {
          out += "link";
          if (!fixed) {
            out.push_back(':');
            out += k.label;
            out.push_back(':');
            out += k.href;
          }
        } else if constexpr (std::is_same_v<K, ElementKind::Image>) {
          out += "img:";
          out += k.src;
          out.push_back(':');
          out += k.alt;
          for (const float v : {k.sx, k.sy, k.sw, k.sh}) {
            out.push_back(':');
            plain(out, v);
          }
        } else if constexpr (std::is_same_v<K, ElementKind::Spacer>) {
          out += "spacer";
        } else if constexpr (std::is_same_v<K, ElementKind::Slot>) {
          out += "slot:";
          out += k.id;
        } else {
          // Kinds without a branch of their own are written out whole, so a newly added kind takes
          // part in the signature with all that its text form shows, whether or not the size is
          // fixed.
          out += "kind:";
          text_form(kind, out);
        }
      },
      kind.value);
}

// Content is written here regardless of a fixed size, because a new label has to be repainted even
// where the box stays the same. Kinds not named below add nothing.
void style_kind_piece(std::string& out, const ElementKind& kind) {
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, ElementKind::Text>) {
          out += "text:";
          out += k.value;
        } else if constexpr (std::is_same_v<K, ElementKind::Heading>) {
          out += "h:";
          out += k.value;
        } else if constexpr (std::is_same_v<K, ElementKind::Button>) {
          out += "btn:";
          out += k.label;
        } else if constexpr (std::is_same_v<K, ElementKind::IconButton>) {
          out += "ibtn:";
          out += k.icon;
          out.push_back(':');
          out += k.label;
        } else if constexpr (std::is_same_v<K, ElementKind::Link>) {
          out += "link:";
          out += k.label;
          out.push_back(':');
          out += k.href;
        } else if constexpr (std::is_same_v<K, ElementKind::Leaf>) {
          out += widget_text(k);
        }
      },
      kind.value);
}

std::uint64_t fnv1a(std::string_view text) { return vesk::fnv1a_64(text); }

// The properties of each signature: the same getters the texts above write.
constexpr std::array<PropertyId, 25> kLayoutProperties = {4,  5,  6,  7,  8,  9,  10, 0,  1,  43, 20, 54, 60,
                                                          61, 82, 72, 73, 24, 21, 22, 23, 25, 26, 85, 86};
// Ids 85 and 86 stand in both lists, so a change of states or of transition timing moves both
// signatures. The order of the ids has no effect, since the lists only become masks. As with the
// list of outside ids, the array size must match the number of ids.
constexpr std::array<PropertyId, 36> kStyleProperties = {11, 31, 13, 17, 18, 19, 30, 32, 34, 35, 37, 38,
                                                         39, 40, 41, 42, 85, 86, 57, 95, 58, 33, 74, 70,
                                                         65, 66, 67, 68, 69, 71, 75, 76, 77, 78, 88, 87};

template <std::size_t N>
constexpr std::array<bool, kPropertyCount> mask_of(const std::array<PropertyId, N>& ids) {
  std::array<bool, kPropertyCount> mask{};
  for (const PropertyId id : ids) mask[id] = true;
  return mask;
}

constexpr std::array<bool, kPropertyCount> kLayoutMask = mask_of(kLayoutProperties);
constexpr std::array<bool, kPropertyCount> kStyleMask = mask_of(kStyleProperties);

// Hashes one property's value. For an id in neither signature the hasher is fed nothing, and
// because the branch is discarded at compile time, such a type needs no hash_value overload.
template <PropertyId Id>
std::uint64_t payload_hash(const PayloadOf<Id>& payload) {
  ValueHasher hasher;
  if constexpr (Id == 86) {
    // Only the timing of a transition enters either signature.
    hasher.word(payload ? 1 : 0);
    // The presence word already fed keeps a missing transition apart from one that is set.
    if (payload) {
      hash_value(hasher, payload->duration);
      hash_value(hasher, payload->curve);
    }
  } else if constexpr (kLayoutMask[Id] || kStyleMask[Id]) {
    hash_value(hasher, payload);
  }
  return hasher.finish();
}

using EntryHash = std::uint64_t (*)(const StyleProperty&);
using DefaultHash = std::uint64_t (*)();

#define VESK_UI_ENTRY_HASH(id, field, getter, type, init, kind, key) \
  +[](const StyleProperty& property) { return payload_hash<id>(property.get<id>()); },
// One function per property, made by expanding the schema; the unary plus turns each lambda into a
// plain function pointer. The table is indexed by property id, so the schema has to list its
// properties in id order without gaps.
constexpr EntryHash kEntryHashes[] = {VESK_UI_STYLE_SCHEMA(VESK_UI_ENTRY_HASH, VESK_UI_ENTRY_HASH)};
#undef VESK_UI_ENTRY_HASH
#define VESK_UI_DEFAULT_HASH(id, field, getter, type, init, kind, key) \
  +[] { return payload_hash<id>(ComputedStyle::shared_default().*PropertyField<id>::member); },
// The same table for the schema's defaults. It goes through the same payload_hash, which is what
// makes its results comparable with those of the entries.
constexpr DefaultHash kDefaultHashes[] = {VESK_UI_STYLE_SCHEMA(VESK_UI_DEFAULT_HASH, VESK_UI_DEFAULT_HASH)};
#undef VESK_UI_DEFAULT_HASH
// Checks only the number of rows, not that they stand in id order.
static_assert(std::size(kEntryHashes) == kPropertyCount);

const std::array<std::uint64_t, kPropertyCount>& default_payload_hashes() {
  // Computed on first use and then kept for the whole run, as the defaults do not change.
  static const std::array<std::uint64_t, kPropertyCount> hashes = [] {
    std::array<std::uint64_t, kPropertyCount> out{};
    for (std::size_t id = 0; id < kPropertyCount; ++id) out[id] = kDefaultHashes[id]();
    return out;
  }();
  return hashes;
}

// The style's entries of one signature, in id order; an entry equal to the default is left out, so
// that it hashes as the absent property it reads as.
void hash_style_entries(ValueHasher& hasher, const Style& style, const std::array<bool, kPropertyCount>& mask) {
  const auto& defaults = default_payload_hashes();
  for (const EntryRef& entry : style.entries()) {
    const PropertyId id = entry->id();
    // Tested before hashing, so entries of the other signature cost only a table read.
    if (!mask[id]) continue;
    const std::uint64_t payload = kEntryHashes[id](*entry);
    if (payload == defaults[id]) continue;
    // The id goes in with the payload, so the same value under two different properties gives two
    // different hashes.
    hasher.word(id);
    hasher.word(payload);
  }
  // Closes the list, so that what the caller's hasher holds for it has a definite end; a list with
  // nothing to add still feeds this one word.
  hasher.word(0xFFFF);
}

// Widgets write into a SipHash13 rather than a ValueHasher, so each one gets a hasher of its own
// and its result enters the signature as a single word.
std::uint64_t widget_layout_hash(const CustomWidget& widget) {
  vesk::SipHash13 hasher(0, 0);
  widget.layout_hash(hasher);
  return hasher.finish();
}

void hash_widget_text(ValueHasher& hasher, const ElementKind::Leaf& leaf) {
  // Kept per thread so that its storage is reused from call to call. It has to be cleared first,
  // or the text of the previous widget could remain in front.
  thread_local std::string scratch;
  scratch.clear();
  if (leaf.widget) leaf.widget->description(scratch);
  hasher.text(scratch);
}

void hash_layout_kind(ValueHasher& hasher, const ElementKind& kind, bool fixed) {
  // The index of the kind goes first and keeps apart kinds that add nothing else, such as Box and
  // Stack. It also ties the value to the order in which the variant lists its kinds.
  hasher.word(kind.value.index());
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, ElementKind::Flex>) {
          hash_value(hasher, k.axis);
          hash_value(hasher, k.main);
          hash_value(hasher, k.cross);
        } else if constexpr (std::is_same_v<K, ElementKind::Box> || std::is_same_v<K, ElementKind::Stack> ||
                             std::is_same_v<K, ElementKind::Section> || std::is_same_v<K, ElementKind::Spacer>) {
        } else if constexpr (std::is_same_v<K, ElementKind::Text>) {
          hash_value(hasher, k.max_lines);
          // The same rule as in the text form: shown content counts only while the size depends on
          // it.
          if (!fixed) hasher.text(k.value);
        } else if constexpr (std::is_same_v<K, ElementKind::Heading>) {
          hash_value(hasher, k.level);
          hash_value(hasher, k.max_lines);
          if (!fixed) hasher.text(k.value);
        } else if constexpr (std::is_same_v<K, ElementKind::Button>) {
          if (!fixed) hasher.text(k.label);
        } else if constexpr (std::is_same_v<K, ElementKind::IconButton>) {
          hasher.text(k.icon);
          if (!fixed) hasher.text(k.label);
        } else if constexpr (std::is_same_v<K, ElementKind::Icon>) {
          hasher.text(k.name);
        } else if constexpr (std::is_same_v<K, ElementKind::Leaf>) {
          // Tells a leaf without a widget from one with a widget before any of the widget's own
          // data is fed in.
          hasher.word(k.widget ? 1 : 0);
          if (k.widget) {
            hasher.text(k.widget->type_name());
            hasher.word(widget_layout_hash(*k.widget));
          }
          if (!fixed) hash_widget_text(hasher, k);
        } else if constexpr (std::is_same_v<K, ElementKind::Link>) {
          if (!fixed) {
            hasher.text(k.label);
            hasher.text(k.href);
          }
        } else if constexpr (std::is_same_v<K, ElementKind::Image>) {
          hasher.text(k.src);
          hasher.text(k.alt);
          for (const float v : {k.sx, k.sy, k.sw, k.sh}) hash_value(hasher, v);
        } else if constexpr (std::is_same_v<K, ElementKind::Slot>) {
          hasher.text(k.id);
        } else {
          // The fallback matches the one in layout_kind_piece: the kind's whole text form is
          // hashed.
          thread_local std::string scratch;
          scratch.clear();
          text_form(kind, scratch);
          hasher.text(scratch);
        }
      },
      kind.value);
}

void hash_style_kind(ValueHasher& hasher, const ElementKind& kind) {
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, ElementKind::Text>) {
          // The tag keeps kinds apart when their content is equal, such as a Text and a Button
          // that both read "OK". Each tag must stay distinct.
          hasher.word(1);
          hasher.text(k.value);
        } else if constexpr (std::is_same_v<K, ElementKind::Heading>) {
          hasher.word(2);
          hasher.text(k.value);
        } else if constexpr (std::is_same_v<K, ElementKind::Button>) {
          hasher.word(3);
          hasher.text(k.label);
        } else if constexpr (std::is_same_v<K, ElementKind::IconButton>) {
          hasher.word(4);
          hasher.text(k.icon);
          hasher.text(k.label);
        } else if constexpr (std::is_same_v<K, ElementKind::Link>) {
          hasher.word(5);
          hasher.text(k.label);
          hasher.text(k.href);
        } else if constexpr (std::is_same_v<K, ElementKind::Leaf>) {
          hasher.word(6);
          hash_widget_text(hasher, k);
        } else {
          // Kinds without such content share this tag, so turning a Box into a Stack shows up in
          // the layout signature but not in this one.
          hasher.word(0);
        }
      },
      kind.value);
}

}  // namespace

// Both must be set outright; a percentage width does not count.
bool has_fixed_size(const Style& style) { return style.width().has_value() && style.height().has_value(); }

// Writes every property it covers, including those at their defaults, each behind a label. A
// getter added here needs its id in kLayoutProperties as well, otherwise the text and the hashed
// value would react to different changes.
std::string layout_signature_text(const Element& element) {
  const Style& s = element.style;
  std::string out;
  out.reserve(512);
  out += element.name_text();
  out.push_back('|');
  layout_kind_piece(out, element.kind, has_fixed_size(s));
  out += "|w";
  text_form(s.width(), out);
  out += "|h";
  text_form(s.height(), out);
  out += "|mh";
  text_form(s.min_height(), out);
  out += "|maxh";
  text_form(s.max_height(), out);
  out += "|mw";
  text_form(s.max_width(), out);
  out += "|flex";
  plain(out, s.flex());
  out += "|gap";
  plain(out, s.gap());
  out += "|p";
  four_plain(out, s.padding());
  out += "|m";
  four_plain(out, s.margin());
  out += "|wrap";
  plain(out, s.wrap());
  out += "|fs";
  plain(out, s.font_size());
  out += "|lb";
  plain(out, s.label_below());
  out += "|tp";
  text_form(s.text_properties(), out);
  out += "|bx";
  text_form(s.box_style(), out);
  out += "|input_type";
  // The boxed value may be null, so it is tested before being dereferenced, and its absence is
  // written out.
  if (const Boxed<InputSpec>& input = s.input()) {
    text_form(*input, out);
  } else {
    out += "None";
  }
  out += "|dialog";
  text_form(s.dialog(), out);
  out += "|overlay";
  plain(out, s.overlay());
  out += "|font-stack";
  text_form(s.font_stack(), out);
  out += "|weight";
  plain(out, s.font_weight());
  out += "|italic";
  plain(out, s.italic());
  out += "|family";
  // Wrapped explicitly so that the string_view overload of `plain` is the one chosen.
  plain(out, std::string_view(s.font_family()));
  out += "|tracking";
  plain(out, s.tracking());
  out += "|leading";
  plain(out, s.leading());
  out += "|states";
  append_some_text(s.states().get(), out);
  out += "|transition";
  transition_timing_text(out, s.transition());
  return out;
}

// The first fields carry no labels and are told apart only by their position, so inserting or
// moving one changes the meaning of those after it. The ids behind these getters belong in
// kStyleProperties.
std::string style_signature_text(const Element& element) {
  const Style& s = element.style;
  std::string out;
  out.reserve(1024);
  out.push_back('(');
  text_form(s.background(), out);
  out += ", ";
  text_form(s.lip(), out);
  out += ")|";
  text_form(s.fg(), out);
  out.push_back('|');
  text_form(s.border_color(), out);
  for (const float v : {s.border_width(), s.radius(), s.elevation(), s.backdrop_blur(), s.blur()}) {
    out.push_back('|');
    plain(out, v);
  }
  out.push_back('|');
  text_form(s.tilt_shift(), out);
  out.push_back('|');
  text_form(s.image_slice(), out);
  out.push_back('|');
  text_form(s.image_fill(), out);
  out.push_back('|');
  text_form(s.blend(), out);
  out.push_back('|');
  plain(out, s.post_bypass());
  out.push_back('|');
  text_form(s.effects(), out);
  out.push_back('|');
  text_form(s.image_tint(), out);
  out.push_back('|');
  style_kind_piece(out, element.kind);
  out += "|states";
  append_some_text(s.states().get(), out);
  out += "|transition";
  transition_timing_text(out, s.transition());
  out += "|surface";
  text_form(s.surface(), out);
  out += "|theme";
  if (const ThemeHandle& theme = s.theme()) {
    // The theme is identified by its address, not its contents: two equal themes in separate
    // objects give different texts. The text therefore holds only within one run and is not fit
    // for storing.
    fmt::format_to(std::back_inserter(out), "Some(0x{:x})", reinterpret_cast<std::uintptr_t>(theme.get()));
  } else {
    out += "None";
  }
  out += "|surface-role";
  text_form(s.surface_role(), out);
  out += "|backdrop_override";
  text_form(s.backdrop_override(), out);
  out += "|dialog_command";
  text_form(s.dialog_command(), out);
  out += "|semantics(";
  // A role of 255 means none was set; for the flags below the code is 2, since 0 and 1 are real
  // answers.
  text_form(unless_absent<SemanticRole>(s.role(), 255), out);
  for (const OptionalText* text : {&s.label(), &s.live(), &s.described_by()}) {
    out += ", ";
    text_form(*text, out);
  }
  for (const std::uint8_t flag : {s.expanded(), s.a11y_hidden(), s.prop_71()}) {
    out += ", ";
    text_form(unless_absent<bool>(flag, 2), out);
  }
  out += ", ";
  text_form(s.labelled_by(), out);
  for (const std::uint8_t flag : {s.invalid(), s.prop_77()}) {
    out += ", ";
    text_form(unless_absent<bool>(flag, 2), out);
  }
  out += ", ";
  text_form(s.inert(), out);
  out += ", ";
  text_form(s.semantics(), out);
  out += ")|focus";
  text_form(s.focus(), out);
  return out;
}

// Folds the children's paths into the hash of the node's own text by xor and multiply, the step
// FNV-1a uses, only with a whole path hash in place of a byte. The multiplication between children
// makes their order count, so swapping two siblings changes the result. What a child contains does
// not enter, only its path.
std::uint64_t layout_signature_hash(const ProjectedNode& node) {
  std::uint64_t hash = fnv1a(layout_signature_text(node.element_or_box()));
  for (const ProjectedNode& child : node.children) {
    hash ^= fnv1a(child.path);
    hash *= kFnvPrime;
  }
  return hash;
}

// Children play no part here: how a node looks is judged from its own element alone.
std::uint64_t style_signature_hash(const ProjectedNode& node) { return fnv1a(style_signature_text(node.element_or_box())); }

// Walks the entry list twice, once per mask, and returns both halves, so a caller that needs both
// signatures should call it once and pass the parts on.
StyleSignatureParts style_signature_parts(const Style& style) {
  ValueHasher layout;
  hash_style_entries(layout, style, kLayoutMask);
  // Starts from a value of its own, so that two empty selections do not yield the same word for
  // both halves.
  ValueHasher looks(0xA4093822299F31D0ULL);
  hash_style_entries(looks, style, kStyleMask);
  return {layout.finish(), looks.finish()};
}

std::uint64_t layout_signature_value(const Element& element, std::span<const ProjectedNode> children,
                                     const StyleSignatureParts& parts) {
  ValueHasher hasher;
  hasher.text(element.name_text());
  hash_layout_kind(hasher, element.kind, has_fixed_size(element));
  hasher.word(parts.layout);
  // The number of children goes in ahead of their paths, so adding or removing a child changes the
  // input even before any path is read.
  hasher.word(children.size());
  for (const ProjectedNode& child : children) hasher.text(child.path);
  return hasher.finish();
}

// Neither the element's name nor its children enter, so a rename alone leaves this value as it
// was.
std::uint64_t style_signature_value(const Element& element, const StyleSignatureParts& parts) {
  ValueHasher hasher(0x13198A2E03707344ULL);
  hash_style_kind(hasher, element.kind);
  hasher.word(parts.style);
  return hasher.finish();
}

std::uint64_t layout_signature_value(const ProjectedNode& node, const StyleSignatureParts& parts) {
  return layout_signature_value(node.element_or_box(), node.children, parts);
}

std::uint64_t style_signature_value(const ProjectedNode& node, const StyleSignatureParts& parts) {
  return style_signature_value(node.element_or_box(), parts);
}

// Hashes the style's entries anew on each call and uses only one of the two halves. The overloads
// that take parts avoid doing this work twice.
std::uint64_t layout_signature_value(const ProjectedNode& node) {
  return layout_signature_value(node, style_signature_parts(node.element_or_box().style));
}

std::uint64_t style_signature_value(const ProjectedNode& node) {
  return style_signature_value(node, style_signature_parts(node.element_or_box().style));
}

// Unlike the overload for a Style, this one goes through the record kept on the element, so
// repeated calls for an unchanged element do not hash the list again. `looks` in the record is the
// `style` half here.
StyleSignatureParts style_signature_parts(const Element& element) {
  const KeptStyleHashes& kept = kept_style_hashes(element);
  return {kept.layout, kept.looks};
}

namespace {

// Folds the name and the whole style into one word. Both fields must be up to date before the
// call, so it comes last wherever it is used.
std::uint64_t own_word(const KeptStyleHashes& kept) {
  ValueHasher own(0xBE5466CF34E90C6CULL);
  own.word(kept.name_value);
  own.word(kept.whole);
  return own.finish();
}

}  // namespace

// Brings the element's record up to date and returns a reference to it. The element is const but
// its record is written without a lock, so one element must not be passed here from two threads at
// once. The reference follows the record: a later call after a change to the element overwrites
// what it shows.
const KeptStyleHashes& kept_style_hashes(const Element& element) {
  KeptStyleHashes& kept = element.kept_style;
  // Remembered up front, because the block below makes the kept name current and asking again
  // afterwards would hide that it had changed.
  const bool name_taken = !kept_name_is_current(element);
  if (name_taken) {
    ValueHasher name(0x13198A2E03707344ULL);
    name.text(element.name_text());
    kept.name = element.name;
    kept.name_value = name.finish();
    kept.name_keyed = element.name_text().starts_with(kElementKeyPrefix);
    kept.name_known = true;
  }
  // `own` folds both halves: taken once, after the style's half when that is taken too.
  if (kept_style_list_is_current(element)) {
    // Only the name changed, so the style's word from the earlier call is still good and just the
    // combined word is folded again.
    if (name_taken) kept.own = own_word(kept);
    return kept;
  }
  static constexpr std::array<bool, kPropertyCount> kMask = outside_mask();
  const StyleSignatureParts parts = style_signature_parts(element.style);
  // An entry outside both signatures is compared by equality where it matters; here its identity
  // stands for it: while the kept list holds the entry, no other entry can take its address. The
  // walks valuing whole trees read the three as one word, folded here once per list.
  ValueHasher whole(0x452821E638D01377ULL);
  whole.word(parts.layout);
  whole.word(parts.style);
  for (const EntryRef& entry : element.style.entries()) {
    // Entries inside the signatures are already covered by value through the two parts. The others
    // go in by address, so equal entries made separately give different words: a differing `whole`
    // does not prove that the styles differ.
    if (!kMask[entry->id()]) continue;
    whole.word(entry->id());
    whole.word(reinterpret_cast<std::uintptr_t>(entry.identity()));
  }
  // The copy has to be renewed together with the hashes, as it is what holds the entries whose
  // addresses went into `whole`.
  kept.style = element.style;
  kept.layout = parts.layout;
  kept.looks = parts.style;
  kept.whole = whole.finish();
  // Needs both the new `whole` and the name's value, which the block at the top has already
  // renewed if the name changed.
  kept.own = own_word(kept);
  // The remaining fields depend on the style alone, so they are refreshed only when the list
  // changes. A field that also depended on the kind or the children would go stale here.
  kept.clip = element.style.clip();
  kept.anchored = element.style.is_anchored();
  kept.fixed_size = has_fixed_size(element.style);
  kept.cover = element.style.box_style().position == PositionMode::Cover;
  kept.direction = element.style.direction();
  kept.themed = static_cast<bool>(element.style.theme());
  return kept;
}

std::span<const PropertyId> properties_outside_signatures() { return kOutside; }

bool differs_outside_signatures(const Style& a, const Style& b) {
  static constexpr std::array<bool, kPropertyCount> kMask = outside_mask();
  // Two styles on one list cannot differ, which spares the walk.
  if (a.shares_list_with(b)) return false;
  const std::span<const EntryRef> left = a.entries();
  const std::span<const EntryRef> right = b.entries();
  // Both lists are sorted by id: walk them together, looking only at ids one of them holds.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < left.size() || j < right.size()) {
    // 255 stands for a list that has run out. It lies above the ids in use, so the minimum picks
    // the other list's id, and since the loop stops once both have run out, the mask is never read
    // at 255.
    const PropertyId li = i < left.size() ? left[i]->id() : PropertyId{255};
    const PropertyId rj = j < right.size() ? right[j]->id() : PropertyId{255};
    const PropertyId id = std::min(li, rj);
    const bool both = li == rj;
    if (kMask[id]) {
      // One and the same entry on both sides needs no comparison by value.
      const bool same_entry = both && left[i].identity() == right[j].identity();
      // An id that only one side holds is still compared rather than counted as a difference at
      // once.
      if (!same_entry && !style_property_equal(left, right, id)) return true;
    }
    // Each side standing at this id moves on. With ids 2 and 46 on the left and 46 on the right,
    // the first round moves only the left, and the second compares 46 and moves both.
    if (li == id) ++i;
    if (rj == id) ++j;
  }
  return false;
}

}  // namespace vesk_ui
