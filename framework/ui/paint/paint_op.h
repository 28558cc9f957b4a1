#pragma once
// One drawing instruction of the list the paint pass produces and both painters execute. The
// list is the contract between layout and the painters, so its kinds keep a fixed order (the kind
// code is the variant index) and every op keeps the same small size: the five kinds with large
// payloads hold them behind an owned pointer. The one shared piece is a VectorPath, which path and
// clip-path payloads reference by count, so copying an op shares its path.
//
// Units: positions and lengths are f32 logical points of the surface, origin top-left, y down; a
// rectangle is x, y, w, h; angles in degrees; colours are sRGB-encoded r, g, b, a with straight
// alpha. Scope kinds nest strictly and a list the paint pass makes is balanced.
#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "framework/ui/style/boxed.h"
#include "framework/ui/style/effect.h"
#include "framework/ui/style/icon_def.h"
#include "framework/ui/style/property_records.h"
#include "framework/ui/style/records.h"

namespace vesk_ui {

struct TransitionOp;

// The effects of an element applied to a layer holding everything up to the matching pop.
struct EffectGroup {
  std::vector<Effect> effects;
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  // A group holding one blur of `radius` over the rectangle, as a single blurred layer is pushed.
  static EffectGroup blur(float x, float y, float w, float h, float radius);
  bool operator==(const EffectGroup&) const = default;
};

struct PaintOp {
  struct FillRect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f, radius = 0.0f;
    Srgba color;
    bool operator==(const FillRect&) const = default;
  };
  // Centred on the rectangle's edge here; the painters say which pixels that covers.
  struct StrokeRect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f, radius = 0.0f, width = 0.0f;
    Srgba color;
    bool operator==(const StrokeRect&) const = default;
  };
  struct GradientRect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f, radius = 0.0f;
    // Start and end points in surface coordinates.
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    std::uint8_t radial = 0;  // 0 linear, 1 radial
    std::vector<GradientStop> stops;  // ascending offsets
    bool operator==(const GradientRect&) const = default;
  };
  struct Elevation {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f, radius = 0.0f;
    float dy = 0.0f;      // vertical offset of the shadow; there is no horizontal one
    float blur = 0.0f;    // blur radius
    float spread = 0.0f;  // growth on every side before blurring; negative counts as 0
    Srgba color;
    bool operator==(const Elevation&) const = default;
  };
  struct RadialRect {
    Boxed<RadialRectSpec> spec;
    bool operator==(const RadialRect&) const = default;
  };
  struct BackdropBlur {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f, radius = 0.0f, blur = 0.0f;
    bool operator==(const BackdropBlur&) const = default;
  };
  // The region, then the focus line: its centre a fraction of the region, as the painters read it,
  // so translation and scaling leave the centre where it is.
  struct TiltShift {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    vesk_ui::TiltShift shift;
    bool operator==(const TiltShift&) const = default;
  };
  struct Text {
    float x = 0.0f, y = 0.0f;  // the anchor point
    float size = 0.0f;
    std::uint8_t anchor = 0;    // 0 start of the baseline; 1 centre of the text
    std::uint16_t weight = 0;   // 0 means 400
    std::uint8_t italic = 0;
    std::int32_t tracking = 0;  // thousandths of the font size
    std::uint32_t leading = 0;  // thousandths of the font size; 0 the font's own line height
    std::uint8_t tabular_figures = 0;
    std::string text;
    Srgba color;
    std::string family;  // empty: the default UI family
    // Owned copies of the node's properties 27 and 28, passed through unchanged.
    Boxed<GlyphMotion> text_motion;
    Boxed<TextMaterial> text_paint;
    bool operator==(const Text&) const = default;
  };
  struct Line {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f, width = 0.0f;
    Srgba color;
    std::vector<float> dash;  // alternately on and off; empty is solid
    bool operator==(const Line&) const = default;
  };
  struct Path {
    Boxed<PathDraw> draw;
    bool operator==(const Path&) const = default;
  };
  // The square (x, y, size) the icon is drawn into, and the icon's own copy of its drawing.
  struct Icon {
    float x = 0.0f, y = 0.0f, size = 0.0f;
    std::string name;
    Srgba color;
    std::vector<IconPath> paths;
    ViewBox view_box{};
    bool operator==(const Icon&) const = default;
  };
  struct ImageRect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;      // destination
    float sx = 0.0f, sy = 0.0f, sw = 0.0f, sh = 0.0f;  // source rectangle in image pixels
    float opacity = 0.0f;
    float rotation_deg = 0.0f;  // about the destination's centre
    float scale_x = 0.0f;       // 1 as is; negative mirrors
    std::string src;            // the image key, resolved by the host
    Srgba tint;                 // 1, 1, 1, 1 is none
    std::array<float, 4> slice{};  // nine-slice insets of the source
    std::uint8_t nearest = 0;
    std::uint8_t slice_fill = 0;  // 0 stretch, 1 tile
    std::uint8_t fit = 0;         // 0 fill, 1 contain, 2 cover
    std::array<float, 2> position{};  // where a contained or covered image sits, in 0..1
    bool operator==(const ImageRect&) const = default;
  };
  struct ImageTri {
    float opacity = 0.0f;
    std::string src;
    Vector2 p0, p1, p2;     // corners in surface coordinates
    Vector2 uv0, uv1, uv2;  // matching texel positions
    Srgba tint;
    bool operator==(const ImageTri&) const = default;
  };
  struct ClipPush {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f, radius = 0.0f;
    bool operator==(const ClipPush&) const = default;
  };
  struct ClipPop {
    bool operator==(const ClipPop&) const = default;
  };
  struct ClipPath {
    Boxed<vesk_ui::ClipPath> clip;
    bool operator==(const ClipPath&) const = default;
  };
  // The rectangle, then two lengths that scale with the geometry; their drawing meaning is the
  // painters'.
  struct SoftClipPush {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f, radius = 0.0f, softness = 0.0f;
    bool operator==(const SoftClipPush&) const = default;
  };
  struct SoftClipPop {
    bool operator==(const SoftClipPop&) const = default;
  };
  struct BlendPush {
    BlendMode mode = BlendMode::Normal;
    bool operator==(const BlendPush&) const = default;
  };
  struct BlendPop {
    bool operator==(const BlendPop&) const = default;
  };
  struct Transition {
    Boxed<TransitionOp> transition;
    bool operator==(const Transition&) const = default;
  };
  struct EmissivePush {
    float intensity = 0.0f;  // 0 draws an occluder
    bool operator==(const EmissivePush&) const = default;
  };
  struct EmissivePop {
    bool operator==(const EmissivePop&) const = default;
  };
  struct PostBypassPush {
    bool operator==(const PostBypassPush&) const = default;
  };
  struct PostBypassPop {
    bool operator==(const PostBypassPop&) const = default;
  };
  struct EffectPush {
    Boxed<EffectGroup> group;
    bool operator==(const EffectPush&) const = default;
  };
  struct EffectPop {
    bool operator==(const EffectPop&) const = default;
  };

  using Value = std::variant<FillRect, StrokeRect, GradientRect, Elevation, RadialRect, BackdropBlur, TiltShift, Text,
                             Line, Path, Icon, ImageRect, ImageTri, ClipPush, ClipPop, ClipPath, SoftClipPush,
                             SoftClipPop, BlendPush, BlendPop, Transition, EmissivePush, EmissivePop, PostBypassPush,
                             PostBypassPop, EffectPush, EffectPop>;
  static constexpr std::size_t kKindCount = 27;

  template <class Kind>
    requires(!std::same_as<std::remove_cvref_t<Kind>, PaintOp> && std::is_constructible_v<Value, Kind>)
  PaintOp(Kind kind) : value(std::move(kind)) {}  // NOLINT: an op of one kind converts to an op
  PaintOp(const PaintOp&);
  PaintOp(PaintOp&&) noexcept;
  PaintOp& operator=(const PaintOp&);
  PaintOp& operator=(PaintOp&&) noexcept;
  // Releases everything the op owns; its path's last reference frees the path.
  ~PaintOp();

  // The boxed kinds, each owning a copy of its payload.
  static PaintOp radial_rect(RadialRectSpec spec);
  static PaintOp path(PathDraw draw);
  static PaintOp clip_path(vesk_ui::ClipPath clip);
  static PaintOp transition(TransitionOp transition);
  static PaintOp effect_push(EffectGroup group);

  // The kind code, 0 to 26 in the order of `Value`.
  std::uint8_t kind() const { return static_cast<std::uint8_t>(value.index()); }

  // A deep copy: strings, lists and payloads copied, nested op lists op by op, a path shared by one
  // more reference.
  PaintOp clone() const { return *this; }
  // The op moved by (dx, dy): every position field, nothing else.
  PaintOp translated(float dx, float dy) const;
  // The op with its geometry mapped by x' = x * sx + tx, y' = y * sy + ty: points mapped, sizes
  // scaled per axis, lengths by the mean factor sqrt(|sx * sy|); path and clip transforms, and the
  // lighting transforms of an effect group, premultiplied by diag(sx, sy). Colours, stops, angles,
  // a tilt-shift centre (a fraction of its rectangle) and texel positions stay as they are.
  PaintOp scaled(float sx, float sy, float tx, float ty) const;

  Value value;
};

// A composite of two complete, balanced op lists in surface coordinates, drawn into the region by
// the mode; progress 0 is all outgoing, 1 all incoming.
struct TransitionOp {
  std::string name;  // a copy of the transition node's key
  std::vector<PaintOp> outgoing;
  std::vector<PaintOp> incoming;
  TransitionMode mode;
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
  float progress = 0.0f;
  bool operator==(const TransitionOp&) const;
};

// Equal kinds and equal fields: floats as numbers (NaN never equal, -0 equal to 0), strings and
// lists element by element, payloads and paths by content, nested lists op by op. Renderers diff
// frames with it, so an op holding a NaN is always repainted.
bool ops_equal(const PaintOp& a, const PaintOp& b);
bool operator==(const PaintOp& a, const PaintOp& b);

// Whether the op reads the target around the pixels it writes (a backdrop blur, a tilt shift, a
// transition's composite): what lies drawn beside its region, or past a frame's edge, changes it.
bool reads_surroundings(const PaintOp& op);

// The kind name of one op; a blend scope is named by its mode ("blend_push_multiply").
std::string_view paint_op_kind_name(const PaintOp& op);
// The kind name of each op, in list order.
std::vector<std::string_view> paint_op_kind_names(const std::vector<PaintOp>& ops);

}  // namespace vesk_ui
