#pragma once
// The records of the style properties whose fields the layout, paint and text-paint code define:
// background fills, grid templates and placements, edge pins and anchors, the 2D transform, screen
// transitions and the text motion and material of text runs. Plain values; operator== is the
// change-detection equality (floats as numbers, NaN unequal to itself, -0.0 equal to 0.0).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "framework/ui/style/color_value.h"
#include "framework/ui/style/enums.h"
#include "framework/ui/style/motion.h"

namespace vesk_ui {

// The four insets of a box, ordered left, top, right, bottom.
using Edges = std::array<float, 4>;

// The background fill of property 12, chosen by its kind byte.
struct BackgroundFill {
  static constexpr std::uint8_t kSolid = 0;
  static constexpr std::uint8_t kToken = 1;
  static constexpr std::uint8_t kGradient = 2;
  struct Solid {
    Srgba color;
    bool operator==(const Solid&) const = default;
  };
  // A class token whose fill colour comes from the theme when painted.
  struct Token {
    RoleId token;
    bool operator==(const Token&) const = default;
  };
  // Directions: 0 top to bottom, 1 left to right, 2 bottom-right to top-left, 3 radial.
  struct TwoColor {
    std::uint8_t direction = 0;
    Srgba start;
    Srgba end;
    float midpoint = 0.5f;
    bool operator==(const TwoColor&) const = default;
  };
  std::variant<Solid, Token, TwoColor> value;
  std::uint8_t kind() const { return static_cast<std::uint8_t>(value.index()); }
  bool operator==(const BackgroundFill&) const = default;
};

// Text motion of a text run (property 27). Variants: 0 fade-in, 1 reveal, 2 wave, 3 jitter,
// 4 scale-in.
struct GlyphMotion {
  std::uint32_t variant = 0;
  float amplitude = 0.0f;
  float period = 0.0f;
  MotionCurve curve;
  float stagger = 0.0f;
  float duration = 0.0f;
  float time = 0.0f;
  std::uint8_t repeat = 0;
  bool operator==(const GlyphMotion&) const = default;
};

// Text material of a text run (property 28): an optional halo and a vertical colour ramp. The halo
// offset and width are in ems.
struct TextMaterial {
  std::uint32_t halo_kind = 0;  // 1: a halo is present
  std::array<float, 4> halo_color{};
  std::array<float, 2> halo_offset{};
  float halo_width = 0.0f;
  std::array<float, 4> top_color{};
  std::array<float, 4> bottom_color{};
  bool operator==(const TextMaterial&) const = default;
};

// A pair of bytes carried only by the computed style (property 36); a first byte of 255 is absent.
struct BytePair {
  std::uint8_t first = 255;
  std::uint8_t second = 0;
  bool operator==(const BytePair&) const = default;
};

// One grid track. Kinds: 0 MinMax (between b and a), 1 MinFr (at least b, share a of the free
// space), 2 MinAuto (at least b, up to the content), 3 Fixed (a), 4 Fr (share a), 5 Auto, 6 Min (b).
struct GridTrack {
  static constexpr std::uint32_t kMinMax = 0;
  static constexpr std::uint32_t kMinFr = 1;
  static constexpr std::uint32_t kMinAuto = 2;
  static constexpr std::uint32_t kFixed = 3;
  static constexpr std::uint32_t kFr = 4;
  static constexpr std::uint32_t kAuto = 5;
  static constexpr std::uint32_t kMin = 6;
  std::uint32_t kind = kAuto;
  float a = 0.0f;
  float b = 0.0f;
  bool operator==(const GridTrack&) const = default;
};

// A track list; an absent entry takes the list's fallback track.
using GridTracks = std::vector<std::optional<GridTrack>>;

struct GridColumns {
  struct Tracks {
    GridTracks tracks;
    bool operator==(const Tracks&) const = default;
  };
  struct AutoFill {
    float min_width = 0.0f;
    std::uint16_t max_count = 0;  // 0: no limit
    bool operator==(const AutoFill&) const = default;
  };
  std::variant<Tracks, AutoFill> value{Tracks{{GridTrack{GridTrack::kFr, 1.0f, 0.0f}}}};
  bool operator==(const GridColumns&) const = default;
};

// The grid of property 44.
struct GridTemplate {
  GridTracks rows;
  std::vector<std::string> areas;  // one row of cell names each; "." an empty cell
  GridColumns columns;
  GridTrack auto_row;
  float column_gap = 0.0f;
  float row_gap = 0.0f;
  std::optional<AlignItems> align_items;
  bool operator==(const GridTemplate&) const = default;
};

// Where a grid child goes (property 45). Lines are 1-based, 0 automatic, negative from the end; a
// column span of 65535 spans all columns.
struct GridPlacement {
  std::optional<std::string> area;
  std::int16_t column_start = 0;
  std::uint16_t column_span = 1;
  std::int16_t row_start = 0;
  std::uint16_t row_span = 1;
  bool operator==(const GridPlacement&) const = default;
};

inline bool grid_template_eq(const GridTemplate& a, const GridTemplate& b) { return a == b; }
inline bool grid_tracks_eq(const GridTracks& a, const GridTracks& b) { return a == b; }

// The pinning of a panel to the surface's edges (property 51), eight bytes. Codes 0 and 1 pin (the
// lowest bit pins the bottom edge), 6 pins without the bottom edge, 255 is absent; any other code
// leaves the node unpinned.
struct EdgePin {
  static constexpr std::uint8_t kAbsent = 255;
  std::uint32_t inset = 0;
  std::uint8_t pin_top = 0;
  std::uint8_t pin_left = 0;
  std::uint8_t pin_right = 0;
  std::uint8_t code = kAbsent;
  bool present() const { return code != kAbsent; }
  bool operator==(const EdgePin&) const = default;
};
static_assert(sizeof(EdgePin) == 8);

// Where an overlay is placed (property 52): by the node with key `target`, or at `point`.
struct Anchor {
  std::optional<std::string> target;
  std::optional<std::array<float, 2>> point;
  float gap = 0.0f;
  bool match_width = false;
  std::uint8_t align = 0;  // 0 start, 1 center, 2 end
  std::uint8_t side = 0;   // 0 top, 1 bottom, 2 start, 3 end
  bool operator==(const Anchor&) const = default;
};

// A node's 2D transform (property 89): the origin in fractions of the box, rotation in degrees.
struct Transform2d {
  std::array<float, 2> translate{0.0f, 0.0f};
  std::array<float, 2> origin{0.5f, 0.5f};
  float rotation = 0.0f;
  float scale = 1.0f;
  bool operator==(const Transform2d&) const = default;
};

// How a transition composites its outgoing and incoming scenes. Directions 0 to 3: from or towards
// the left, right, top, bottom edge.
struct TransitionMode {
  struct Crossfade {
    bool operator==(const Crossfade&) const = default;
  };
  struct Wipe {
    float softness = 0.0f;
    std::uint8_t direction = 0;
    bool operator==(const Wipe&) const = default;
  };
  struct Iris {
    std::array<float, 2> center{};  // fractions of the region's width and height
    float softness = 0.0f;
    bool operator==(const Iris&) const = default;
  };
  struct MaskWipe {
    std::string mask;  // image key of a grey mask
    float softness = 0.0f;
    bool operator==(const MaskWipe&) const = default;
  };
  struct Push {
    float recede = 0.0f;
    std::uint8_t direction = 0;
    bool operator==(const Push&) const = default;
  };
  struct Pop {
    float recede = 0.0f;
    std::uint8_t direction = 0;
    bool operator==(const Pop&) const = default;
  };
  std::variant<Crossfade, Wipe, Iris, MaskWipe, Push, Pop> value;
  bool operator==(const TransitionMode&) const = default;
};

// A screen transition between a node's first two children (property 93); progress 0 is all
// outgoing, 1 all incoming.
struct ScreenTransition {
  TransitionMode mode;
  float progress = 0.0f;
  bool operator==(const ScreenTransition&) const = default;
};

}  // namespace vesk_ui
