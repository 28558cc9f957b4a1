#pragma once
// The design vocabulary of the toolkit. Styles hold references into it (a colour role, a role
// name, a named size) that are resolved against the theme current where a node is styled, laid
// out or painted, so that replacing the theme restyles everything.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/ui/setup_context.h"
#include "framework/ui/style/color_value.h"
#include "framework/ui/style/enums.h"
#include "framework/ui/style/motion.h"
#include "framework/ui/style/records.h"
#include "framework/ui/style/style_schema.h"
#include "framework/ui/theme/role_style.h"
#include "framework/ui/theme/theme_values.h"
#include "framework/ui/theme/type_scale.h"

namespace vesk_ui {
class Style;
}

namespace vesk_ui::theme {

struct SelectionColors {
  std::optional<Rgba> first;
  Rgba selection{};
  bool operator==(const SelectionColors&) const = default;
};

using ExtraValue = std::variant<Rgba, float>;

// Per press class (0 plain, 1 toggle, 2 option); 0xFE in the first byte marks a triple unset.
using PressTriple = std::array<std::uint8_t, 3>;
inline constexpr std::uint8_t press_triple_unset = 0xFE;

// The built-in (dark) palette, indexed by ColorRole.
std::array<Rgba, color_role_count> default_palette();

// Every field of the theme in its stored order, each with its built-in value. Equality is member by
// member: numbers as numbers (so a theme holding a NaN is unequal to itself), maps entry by entry
// in key order, shared parts by content.
struct ThemeFields {
  std::vector<FontFamily> font_families;
  std::optional<std::string> name;
  std::array<std::optional<std::vector<ShadowSpec>>, 4> elevation_shadows;
  std::optional<ThemeLength> base_length;
  std::optional<float> base_line_height = 1.55f;
  std::optional<SelectionColors> selection_colors;
  std::array<std::uint8_t, 4> base_flags{0, 0, 255, 255};
  MotionCurve curve_standard{MotionCurve::CubicBezier{0.25f, 0.1f, 0.25f, 1.0f}};
  MotionCurve curve_enter{MotionCurve::CubicBezier{0.0f, 0.0f, 0.58f, 1.0f}};
  MotionCurve curve_exit{MotionCurve::CubicBezier{0.42f, 0.0f, 1.0f, 1.0f}};
  MotionCurve curve_emphasized{MotionCurve::CubicBezier{0.2f, 0.0f, 0.0f, 1.0f}};
  std::array<Rgba, color_role_count> palette = default_palette();
  std::map<std::string, FluidSize> named_sizes;
  std::map<std::string, std::optional<TextStyle>> text_styles_by_name;
  std::array<float, 2> viewport{1280.0f, 800.0f};
  std::array<float, 2> breakpoints{600.0f, 840.0f};
  std::map<std::string, std::vector<FontFamily>> family_lists;
  std::map<std::string, RoleFont> role_fonts;
  std::map<std::string, RoleStyle> role_styles;
  std::map<std::string, ExtraValue> extra_map;
  std::array<std::optional<Rgba>, 3> base_slots;
  TextStyle text_display{std::nullopt, 35.0f, -0.02f, 1.35f, 600};
  TextStyle text_app{std::nullopt, 26.0f, -0.01f, 1.35f, 600};
  TextStyle text_body{std::nullopt, 17.0f, 0.0f, 1.35f, 600};
  TextStyle text_label{std::nullopt, 13.0f, 0.01f, 1.35f, 600};
  TextStyle text_caption{std::nullopt, 11.0f, 0.02f, 1.35f, 500};
  float metric_a = 1120.0f;
  float focus_ring_width = 2.0f;
  float metric_b = 40.0f, metric_c = 20.0f, metric_d = 70.0f;
  float radius_sm = 8.0f, radius_md = 14.0f, radius_lg = 22.0f;
  float space_xs = 4.0f, space_sm = 8.0f, space_md = 16.0f, space_lg = 24.0f;
  std::uint32_t duration_instant = 0, duration_fast = 120, duration_normal = 200, duration_slow = 320,
                duration_deliberate = 480;
  float rem = 16.0f;
  float metric_e = 56.0f, metric_f = 72.0f;
  float control_height = 48.0f;
  std::uint8_t light = 0;
  std::uint8_t reduced_shadows = 0;
  std::uint16_t tail_word = 65535;
  std::array<std::uint8_t, 4> tail_bytes{255, 0, 1, 2};
  // Read by an element's press setup through the setup context only.
  std::array<PressTriple, 2> press_table{PressTriple{press_triple_unset, 0, 0}, PressTriple{press_triple_unset, 0, 0}};
  // Read by the application host only: fluid type and document scrolling.
  TypeScale type_scale;
  DocumentScrollSettings document_scroll;

  bool operator==(const ThemeFields&) const = default;
};

// Shared by counted reference and never changed while shared; a changed theme is a new record.
// It is a context value so that a setup can provide it to everything built beneath it.
struct Theme final : ContextValue, ThemeFields {
  Theme() = default;  // the built-in theme
  vesk::TypeIdentity type_identity() const override;

  Rgba color(ColorRole role) const { return palette[static_cast<std::size_t>(role)]; }
  SizeClass size_class() const;
  float resolve_length(const ThemeLength& length) const;
  // A fraction stays a percentage; lengths and viewport-height percentages become points, and a
  // length with a percentage takes the smaller (the percentage when the length is NaN).
  ResolvedExtent resolve_extent(const ExtentSpec& extent) const;
  TextStyle text_style(std::string_view role) const;
  // The theme's own role styles byte for byte and untrimmed first, then the trimmed name among
  // the built-in tokens, built afresh for this theme.
  RoleStyleRef lookup_class_token(std::string_view name) const;
};

// The handle a style holds for its own theme.
using vesk_ui::ThemeHandle;

// Two absent handles are equal; present ones compare by content, never by identity.
bool theme_eq(const ThemeHandle& a, const ThemeHandle& b);
bool text_styles_eq(const ThemeFields& a, const ThemeFields& b);
bool motion_curves_eq(const ThemeFields& a, const ThemeFields& b);
bool durations_eq(const ThemeFields& a, const ThemeFields& b);
inline bool theme_length_eq(const ThemeLength& a, const ThemeLength& b) { return a == b; }

// The innermost theme provided through this thread's setup context, or none. Stops when the
// thread's context record is gone or its frame stack is being written.
ThemeHandle setup_context_theme();
// The provided theme, else the process-wide default (built once, never dropped).
ThemeHandle current_theme();
// The provided theme, else a default built afresh for the caller: a root laid out outside any
// setup context gets a theme of its own rather than the process-wide record.
ThemeHandle theme_or_default();

// Writes the role's family (only into a style without one), weight (held to 1..1000) and italic.
void apply_role_fonts(const std::map<std::string, RoleFont>& role_fonts, std::string_view role, Style& style);

// vesk.surface.card, app.surface.card and " card\n" all name card.
std::string_view parse_role_id(std::string_view text);

}  // namespace vesk_ui::theme

template <>
struct vesk::TypeName<vesk_ui::theme::Theme> : vesk::NamedAs<"vesk_ui::theme::Theme"> {};
