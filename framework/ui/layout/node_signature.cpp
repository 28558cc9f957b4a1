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
#include "framework/ui/style/style_equality.h"
#include "framework/ui/style/text_form.h"

namespace vesk_ui {
namespace {

constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

constexpr std::array<PropertyId, 37> kOutside = {2,  3,  12, 14, 15, 16, 27, 28, 29, 36, 44, 45, 46,
                                                 47, 48, 49, 50, 51, 52, 53, 55, 56, 59, 62, 63, 64,
                                                 79, 80, 81, 83, 84, 89, 90, 91, 92, 93, 94};

constexpr std::array<bool, kPropertyCount> outside_mask() {
  std::array<bool, kPropertyCount> mask{};
  for (const PropertyId id : kOutside) mask[id] = true;
  return mask;
}

void plain(std::string& out, float value) { append_float_plain(out, value); }
void plain(std::string& out, bool value) { out += value ? "true" : "false"; }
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
  if (value == absent) return std::nullopt;
  if constexpr (std::is_same_v<T, bool>) {
    return value != 0;
  } else {
    return static_cast<T>(value);
  }
}

std::string widget_text(const ElementKind::Leaf& leaf) {
  std::string text;
  if (leaf.widget) leaf.widget->description(text);
  return text;
}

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
          out += "kind:";
          text_form(kind, out);
        }
      },
      kind.value);
}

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

}  // namespace

bool has_fixed_size(const Style& style) { return style.width().has_value() && style.height().has_value(); }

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

std::uint64_t layout_signature_hash(const ProjectedNode& node) {
  std::uint64_t hash = fnv1a(layout_signature_text(node.element));
  for (const ProjectedNode& child : node.children) {
    hash ^= fnv1a(child.path);
    hash *= kFnvPrime;
  }
  return hash;
}

std::uint64_t style_signature_hash(const ProjectedNode& node) { return fnv1a(style_signature_text(node.element)); }

std::span<const PropertyId> properties_outside_signatures() { return kOutside; }

bool differs_outside_signatures(const Style& a, const Style& b) {
  static constexpr std::array<bool, kPropertyCount> kMask = outside_mask();
  if (a.shares_list_with(b)) return false;
  const std::span<const EntryRef> left = a.entries();
  const std::span<const EntryRef> right = b.entries();
  // Both lists are sorted by id: walk them together, looking only at ids one of them holds.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < left.size() || j < right.size()) {
    const PropertyId li = i < left.size() ? left[i]->id() : PropertyId{255};
    const PropertyId rj = j < right.size() ? right[j]->id() : PropertyId{255};
    const PropertyId id = std::min(li, rj);
    const bool both = li == rj;
    if (kMask[id]) {
      const bool same_entry = both && left[i].identity() == right[j].identity();
      if (!same_entry && !style_property_equal(left, right, id)) return true;
    }
    if (li == id) ++i;
    if (rj == id) ++j;
  }
  return false;
}

}  // namespace vesk_ui
