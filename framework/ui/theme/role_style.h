#pragma once
// How a surface role looks: the record a class token stands for. Built-in tokens are built afresh
// for each lookup; a theme's own role styles replace or add tokens.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/ui/style/effect.h"
#include "framework/ui/style/enums.h"
#include "framework/ui/style/property_records.h"
#include "framework/ui/style/records.h"
#include "framework/ui/theme/theme_values.h"

namespace vesk_ui::theme {

// The built-in tokens, in order; the text of each is its token name.
enum class KitRole : std::uint8_t {
  BtnPrimary, BtnSecondary, BtnGhost, BtnDestructive, BtnOutline, BtnLink, NavLink, NavLinkActive, Panel, Card,
  Chip, Field, FieldError, Dialog, Sheet, Popover, Menu, MenuItem, Command, Banner, Metric, ListItem, Tab,
  TabActive, Toast, Tooltip, Divider, Separator, Checkbox, Switch, Badge, BadgeSecondary, BadgeOutline,
  BadgeDestructive, Avatar, Skeleton, Table, TableHeader, TableRow, CodeBlock, Sidebar, SidebarItem,
  SidebarItemActive, Breadcrumb, Select, Input,
};
inline constexpr std::size_t kit_role_count = 46;
std::string_view kit_role_name(KitRole role);

struct ExtentSpec {
  struct Fraction {
    float percent = 0.0f;
    bool operator==(const Fraction&) const = default;
  };
  struct Length {
    ThemeLength length;
    bool operator==(const Length&) const = default;
  };
  struct ViewportPercent {
    float percent = 0.0f;
    bool operator==(const ViewportPercent&) const = default;
  };
  // The smaller of the two results wins.
  struct LengthAndViewport {
    ThemeLength length;
    float percent = 0.0f;
    bool operator==(const LengthAndViewport&) const = default;
  };
  std::variant<Fraction, Length, ViewportPercent, LengthAndViewport> value;
  bool operator==(const ExtentSpec&) const = default;
};

// What an extent resolves to: a percentage of the available extent, or points.
struct ResolvedExtent {
  bool is_fraction = false;
  float value = 0.0f;
  bool operator==(const ResolvedExtent&) const = default;
};

struct RoleLayout {
  struct Flex {
    Axis axis = Axis::Vertical;
    bool wrap = false;
    Justify main = Justify::Start;
    AlignItems cross = AlignItems::Stretch;
    bool operator==(const Flex&) const = default;
  };
  struct Grid {
    GridTemplate grid;
    bool operator==(const Grid&) const = default;
  };
  std::variant<std::monostate, Flex, Grid> value;
  bool operator==(const RoleLayout&) const = default;
};

// Sides top, right, bottom, left.
struct RoleBorder {
  std::array<bool, 4> sides{};
  float width = 0.0f;
  Rgba color{};
  bool operator==(const RoleBorder&) const = default;
};

struct RoleVariant;

// Four-value groups here are top, right, bottom, left.
struct RoleStyle {
  std::vector<ShadowSpec> shadows;
  std::vector<RoleVariant> variants;
  std::vector<Effect> effects;
  std::optional<RoleId> text_role;
  std::optional<float> tracking;
  std::optional<float> line_height;
  std::optional<float> max_width_ch;
  std::optional<std::uint16_t> weight;
  TextProperties text;
  RoleLayout layout;
  std::optional<GridPlacement> placement;
  std::optional<std::array<ThemeLength, 4>> padding;
  std::optional<ThemeLength> gap;
  std::optional<ThemeLength> min_width;
  std::optional<ThemeLength> max_width;
  std::optional<ThemeLength> edge_pin_inset;
  // An absent side is an automatic margin.
  std::optional<std::array<std::optional<ThemeLength>, 4>> margin;
  std::optional<ExtentSpec> width;
  std::optional<ExtentSpec> height;
  std::optional<ExtentSpec> max_height;
  std::optional<ExtentSpec> min_height;
  std::optional<float> radius;
  std::optional<float> backdrop_blur;
  std::optional<Lip> lip;
  std::optional<float> aspect_ratio;
  std::optional<RoleBorder> border;
  Rgba fill{};
  Rgba fg{};
  std::optional<SurfaceStates> states;
  std::optional<ObjectPosition> object_position;
  std::optional<Scrollbar> scrollbar;
  std::optional<std::int16_t> z_index;
  std::optional<std::int16_t> order;
  bool isolate = false;
  bool hidden = false;
  std::optional<std::uint8_t> pointer_events;
  std::optional<std::uint8_t> position;
  std::optional<std::uint8_t> object_fit;
  std::optional<std::uint8_t> list_marker;
  std::optional<Overflow> overflow;
  std::optional<Elevation> elevation;
  std::optional<AlignItems> align_self;

  bool operator==(const RoleStyle&) const;
};

// Replaces its parent style in one size class.
struct RoleVariant {
  SizeClass size_class = SizeClass::Compact;
  RoleStyle style;
  bool operator==(const RoleVariant&) const = default;
};

// Absent, a role style held by the theme's map, or one built for a built-in token.
struct RoleStyleRef {
  std::variant<std::monostate, const RoleStyle*, RoleStyle> value;
  const RoleStyle* get() const {
    if (const auto* borrowed = std::get_if<const RoleStyle*>(&value)) return *borrowed;
    return std::get_if<RoleStyle>(&value);
  }
  explicit operator bool() const { return value.index() != 0; }
  bool is_borrowed() const { return value.index() == 1; }
};

inline bool role_style_eq(const RoleStyle& a, const RoleStyle& b) { return a == b; }

}  // namespace vesk_ui::theme
