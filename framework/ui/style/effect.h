/*
 * Describes how an element is shadowed, masked, lit and decorated, from a single blur to a whole
 * vector scene, and draws none of it. The types nest by value: an effect picks one of ten kinds,
 * whose payload may hold masks, layers, scenes, gradients and paths. Named records pass their
 * members to a visitor through fields, while choices hold a variant whose active alternative is
 * part of the value. The names and order used in fields are what a visitor sees, so changing them
 * changes whatever is written from them. Equality is memberwise and separate from fields, so a new
 * member must also be added there.
 */
#pragma once
// Visual effects of an element and the drawing records inside them (vector scenes, paths, strokes,
// gradients). Plain values: the painters give the fields their drawing meaning. Fields follow the
// order the text form and the signatures write.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "framework/ui/style/enums.h"
#include "framework/ui/style/record_shape.h"
#include "framework/ui/style/vector_path.h"

namespace vesk_ui {

// Drop shadows and inner shadows share this record; the alternative of Effect that wraps it tells
// them apart.
struct Shadow {
  VESK_UI_NAMED(Shadow);
  float dx = 0.0f;
  float dy = 0.0f;
  float blur = 0.0f;
  Srgba color;
  // The visitor is taken by reference, so it can carry state, such as the text built so far, from
  // one call to the next. The method is const and hands out read-only members, so changing a value
  // has to go through the members themselves.
  template <class F>
  void fields(F& f) const {
    f("dx", dx);
    f("dy", dy);
    f("blur", blur);
    f("color", color);
  }
  // Floats compare by value: 0.0 equals -0.0, and a record holding a NaN is unequal even to
  // itself. The same holds for the other records with float members.
  bool operator==(const Shadow&) const = default;
};

struct Glow {
  VESK_UI_NAMED(Glow);
  float blur = 0.0f;
  float spread = 0.0f;
  Srgba color;
  template <class F>
  void fields(F& f) const {
    f("blur", blur);
    f("spread", spread);
    f("color", color);
  }
  bool operator==(const Glow&) const = default;
};

struct ColorAdjust {
  VESK_UI_NAMED(ColorAdjust);
  float brightness = 0.0f;
  float contrast = 0.0f;
  float saturation = 0.0f;
  float hue_deg = 0.0f;
  Srgba tint;
  // Kept apart from the colour, so two records with amount 0 and different tints still compare
  // unequal.
  float tint_amount = 0.0f;
  float grayscale = 0.0f;
  float sepia = 0.0f;
  float invert = 0.0f;
  template <class F>
  void fields(F& f) const {
    f("brightness", brightness);
    f("contrast", contrast);
    f("saturation", saturation);
    f("hue_deg", hue_deg);
    f("tint", tint);
    f("tint_amount", tint_amount);
    f("grayscale", grayscale);
    f("sepia", sepia);
    f("invert", invert);
  }
  bool operator==(const ColorAdjust&) const = default;
};

struct Light2d {
  VESK_UI_NAMED(Light2d);
  std::array<float, 2> position{};
  float z = 0.0f;
  // Lights use linear colour, whereas shadows, glows and gradient stops use Srgba; a value must be
  // converted, not copied across by component.
  vesk_math::LinearRgba color;
  float radius = 0.0f;
  float intensity = 0.0f;
  template <class F>
  void fields(F& f) const {
    f("position", position);
    f("z", z);
    f("color", color);
    f("radius", radius);
    f("intensity", intensity);
  }
  bool operator==(const Light2d&) const = default;
};

struct CanvasLighting {
  VESK_UI_NAMED(CanvasLighting);
  vesk_math::LinearRgba ambient;
  std::vector<Light2d> lights;
  // Scaling an effect changes this transform and not the lights, so a light's position and radius
  // keep their numbers. Scaling both would apply the factor twice.
  Affine2d transform;
  template <class F>
  void fields(F& f) const {
    f("ambient", ambient);
    f("lights", lights);
    f("transform", transform);
  }
  bool operator==(const CanvasLighting&) const = default;
};

struct GradientMask {
  VESK_UI_NAMED(GradientMask);
  float angle_deg = 0.0f;
  // These stops are bare pairs of floats and hold no colour, unlike the stops of Gradient and
  // DecorationPaint.
  std::vector<std::pair<float, float>> stops;
  float offset = 0.0f;
  template <class F>
  void fields(F& f) const {
    f("angle_deg", angle_deg);
    f("stops", stops);
    f("offset", offset);
  }
  bool operator==(const GradientMask&) const = default;
};

struct NoiseMask {
  VESK_UI_NAMED(NoiseMask);
  float threshold = 0.0f;
  float softness = 0.0f;
  float scale = 0.0f;
  // The only integer member of this record; the visitor receives it as a 32-bit signed value.
  std::int32_t seed = 0;
  template <class F>
  void fields(F& f) const {
    f("threshold", threshold);
    f("softness", softness);
    f("scale", scale);
    f("seed", seed);
  }
  bool operator==(const NoiseMask&) const = default;
};

// A mask of an element: a path (written Path { els: [..] }), a mask image, a gradient or noise.
struct EffectMask {
  // Inside this type the name Gradient means the wrapper around GradientMask, not the colour
  // gradient declared further down.
  VESK_UI_CHOICE;
  struct Image {
    VESK_UI_NAMED(Image);
    std::string src;
    template <class F>
    void fields(F& f) const { f("src", src); }
    bool operator==(const Image&) const = default;
  };
  using Gradient = OneField<"Gradient", GradientMask>;
  using Noise = OneField<"Noise", NoiseMask>;
  // There is no empty alternative: a default mask holds a default path. An element without a mask
  // has no Mask effect in its list.
  std::variant<VectorPath, Image, Gradient, Noise> value;
  bool operator==(const EffectMask&) const = default;
};

struct RoundedRect {
  VESK_UI_NAMED(RoundedRect);
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  // One radius serves all four corners.
  float radius = 0.0f;
  template <class F>
  void fields(F& f) const {
    f("x", x);
    f("y", y);
    f("w", w);
    f("h", h);
    f("radius", radius);
  }
  bool operator==(const RoundedRect&) const = default;
};

struct Dash {
  VESK_UI_NAMED(Dash);
  // An empty list is still a dash value: a stroke with an empty Dash differs from a stroke whose
  // dash is absent.
  std::vector<float> intervals;
  float offset = 0.0f;
  template <class F>
  void fields(F& f) const {
    f("intervals", intervals);
    f("offset", offset);
  }
  bool operator==(const Dash&) const = default;
};

struct Stroke {
  VESK_UI_NAMED(Stroke);
  float width = 0.0f;
  LineJoin join = LineJoin::Miter;
  float miter_limit = 0.0f;
  LineCap cap = LineCap::Butt;
  // Absence is a state of its own, so a visitor must handle an optional without a value.
  std::optional<Dash> dash;
  template <class F>
  void fields(F& f) const {
    f("width", width);
    f("join", join);
    f("miter_limit", miter_limit);
    f("cap", cap);
    f("dash", dash);
  }
  bool operator==(const Stroke&) const = default;
};

// Offset first, then colour. The stops in DecorationPaint are pairs in the opposite order, so
// converting between the two has to swap them.
struct GradientStop {
  VESK_UI_NAMED(GradientStop);
  float offset = 0.0f;
  Srgba color;
  template <class F>
  void fields(F& f) const {
    f("offset", offset);
    f("color", color);
  }
  bool operator==(const GradientStop&) const = default;
};

// Only the geometry of a gradient; the colours sit beside it in Gradient, so changing the shape
// leaves the stops untouched. A default value is Linear, the first alternative.
struct GradientShape {
  VESK_UI_CHOICE;
  struct Linear {
    VESK_UI_NAMED(Linear);
    Vector2 start;
    Vector2 end;
    template <class F>
    void fields(F& f) const {
      f("start", start);
      f("end", end);
    }
    bool operator==(const Linear&) const = default;
  };
  // Two circles, each with its own centre and radius, whereas the radial paint of a decoration has
  // a single centre and radius.
  struct Radial {
    VESK_UI_NAMED(Radial);
    Vector2 start_center;
    float start_radius = 0.0f;
    Vector2 end_center;
    float end_radius = 0.0f;
    template <class F>
    void fields(F& f) const {
      f("start_center", start_center);
      f("start_radius", start_radius);
      f("end_center", end_center);
      f("end_radius", end_radius);
    }
    bool operator==(const Radial&) const = default;
  };
  struct Conic {
    VESK_UI_NAMED(Conic);
    Vector2 center;
    float start_angle = 0.0f;
    template <class F>
    void fields(F& f) const {
      f("center", center);
      f("start_angle", start_angle);
    }
    bool operator==(const Conic&) const = default;
  };
  std::variant<Linear, Radial, Conic> value;
  bool operator==(const GradientShape&) const = default;
};

struct Gradient {
  VESK_UI_NAMED(Gradient);
  GradientShape shape;
  std::vector<GradientStop> stops;
  // A gradient that sets nothing here uses Pad.
  GradientExtend extend = GradientExtend::Pad;
  Affine2d transform;
  template <class F>
  void fields(F& f) const {
    f("shape", shape);
    f("stops", stops);
    f("extend", extend);
    f("transform", transform);
  }
  bool operator==(const Gradient&) const = default;
};

// The nested alias Stroke hides the record of the same name, so the record has to be written
// vesk_ui::Stroke in here. PathPaint does the same for Gradient.
struct PathStyle {
  VESK_UI_CHOICE;
  using Fill = OneField<"Fill", FillRule>;
  using Stroke = OneField<"Stroke", vesk_ui::Stroke>;
  // A path is either filled or stroked, never both in one draw; a shape that needs both takes two
  // draws in the scene.
  std::variant<Fill, Stroke> value;
  bool operator==(const PathStyle&) const = default;
};

struct PathPaint {
  VESK_UI_CHOICE;
  using Solid = OneField<"Solid", Srgba>;
  using Gradient = OneField<"Gradient", vesk_ui::Gradient>;
  std::variant<Solid, Gradient> value;
  bool operator==(const PathPaint&) const = default;
};

struct PathDraw {
  VESK_UI_NAMED(PathDraw);
  VectorPath path;
  PathStyle style;
  PathPaint paint;
  // The draw has its own transform, and a gradient paint carries another one, so the two can be
  // set independently.
  Affine2d transform;
  template <class F>
  void fields(F& f) const {
    f("path", path);
    f("style", style);
    f("paint", paint);
    f("transform", transform);
  }
  bool operator==(const PathDraw&) const = default;
};

struct ClipPath {
  VESK_UI_NAMED(ClipPath);
  VectorPath path;
  FillRule rule = FillRule::NonZero;
  Affine2d transform;
  // Optional beside the path, so an absent rectangle and one with all members zero are different
  // values.
  std::optional<RoundedRect> rounded;
  template <class F>
  void fields(F& f) const {
    f("path", path);
    f("rule", rule);
    f("transform", transform);
    f("rounded", rounded);
  }
  bool operator==(const ClipPath&) const = default;
};

// One item of a vector scene: a draw, or a clip pushed or popped around the draws it holds.
struct SceneOp {
  VESK_UI_CHOICE;
  struct Draw {
    VESK_UI_NAMED(Draw);
    PathDraw draw;
    SceneBlend blend;
    template <class F>
    void fields(F& f) const {
      f("draw", draw);
      f("blend", blend);
    }
    bool operator==(const Draw&) const = default;
  };
  using PushClip = OneField<"PushClip", ClipPath>;
  // Carries no data: it names no clip, so which one it ends follows from its place in the list
  // alone.
  VESK_UI_UNIT(PopClip);
  std::variant<Draw, PushClip, PopClip> value;
  bool operator==(const SceneOp&) const = default;
};

struct Scene {
  VESK_UI_NAMED(Scene);
  // The list is flat and its order is the structure. In push, draw, draw, pop, draw, the clip
  // holds the first two draws and not the last, so moving an item can change what clips it, and
  // whoever builds the list must keep pushes and pops paired.
  std::vector<SceneOp> ops;
  template <class F>
  void fields(F& f) const { f("ops", ops); }
  bool operator==(const Scene&) const = default;
};

// What a decoration layer paints; each stop is a colour, then its offset.
struct DecorationPaint {
  VESK_UI_CHOICE;
  struct Image {
    VESK_UI_NAMED(Image);
    std::string src;
    std::array<float, 2> size;
    std::array<float, 4> slice;
    template <class F>
    void fields(F& f) const {
      f("src", src);
      f("size", size);
      f("slice", slice);
    }
    bool operator==(const Image&) const = default;
  };
  struct Vector {
    VESK_UI_NAMED(Vector);
    std::array<float, 2> size{};
    // The scene is held by value, so comparing two decorations compares their scenes item by item.
    vesk_ui::Scene scene;
    template <class F>
    void fields(F& f) const {
      f("size", size);
      f("scene", scene);
    }
    bool operator==(const Vector&) const = default;
  };
  using Solid = OneField<"Solid", Srgba>;
  // Given by an angle, unlike GradientShape::Linear, which stores a start and an end point.
  struct Linear {
    VESK_UI_NAMED(Linear);
    float angle_deg = 0.0f;
    std::vector<std::pair<Srgba, float>> stops;
    template <class F>
    void fields(F& f) const {
      f("angle_deg", angle_deg);
      f("stops", stops);
    }
    bool operator==(const Linear&) const = default;
  };
  struct Radial {
    VESK_UI_NAMED(Radial);
    std::array<float, 2> center{};
    float radius = 0.0f;
    std::vector<std::pair<Srgba, float>> stops;
    template <class F>
    void fields(F& f) const {
      f("center", center);
      f("radius", radius);
      f("stops", stops);
    }
    bool operator==(const Radial&) const = default;
  };
  std::variant<Image, Vector, Solid, Linear, Radial> value;
  bool operator==(const DecorationPaint&) const = default;
};

// inset is top, right, bottom, left, as the painter reads it.
struct DecorationLayer {
  VESK_UI_NAMED(DecorationLayer);
  DecorationPaint paint;
  // The values {1, 2, 3, 4} mean 1 at the top, 2 at the right, 3 at the bottom and 4 at the left.
  std::array<float, 4> inset{};
  BlendMode blend = BlendMode::Normal;
  bool above = false;
  // Starts at 0 and not 1, so code that fills a layer member by member has to set it.
  float opacity = 0.0f;
  template <class F>
  void fields(F& f) const {
    f("paint", paint);
    f("inset", inset);
    f("blend", blend);
    f("above", above);
    f("opacity", opacity);
  }
  bool operator==(const DecorationLayer&) const = default;
};

// One visual effect of an element; property 41 holds an ordered list. Codes 0 to 9 in this order.
struct Effect {
  VESK_UI_CHOICE;
  using DropShadow = OneField<"DropShadow", Shadow>;
  using OuterGlow = OneField<"OuterGlow", Glow>;
  using InnerShadow = OneField<"InnerShadow", Shadow>;
  // A record of its own rather than a OneField wrapper, so the visitor gets the radius under its
  // name. OpacityGroup and Emissive are built the same way.
  struct Blur {
    VESK_UI_NAMED(Blur);
    float radius = 0.0f;
    template <class F>
    void fields(F& f) const { f("radius", radius); }
    bool operator==(const Blur&) const = default;
  };
  using ColorMatrix = OneField<"ColorMatrix", ColorAdjust>;
  using Lighting2d = OneField<"Lighting2d", CanvasLighting>;
  struct OpacityGroup {
    VESK_UI_NAMED(OpacityGroup);
    float opacity = 0.0f;
    template <class F>
    void fields(F& f) const { f("opacity", opacity); }
    bool operator==(const OpacityGroup&) const = default;
  };
  using Mask = OneField<"Mask", EffectMask>;
  using Decoration = OneField<"Decoration", DecorationLayer>;
  struct Emissive {
    VESK_UI_NAMED(Emissive);
    float intensity = 0.0f;
    template <class F>
    void fields(F& f) const { f("intensity", intensity); }
    bool operator==(const Emissive&) const = default;
  };
  // The position here is the code: DropShadow is 0, Blur 3, Mask 7 and Emissive 9. Inserting or
  // reordering an alternative renumbers those after it, so a new kind belongs at the end.
  std::variant<DropShadow, OuterGlow, InnerShadow, Blur, ColorMatrix, Lighting2d, OpacityGroup, Mask, Decoration, Emissive> value;
  // The kind counts as well as the payload: the same Shadow held as DropShadow and as InnerShadow
  // gives unequal effects, because the active alternatives are 0 and 2.
  bool operator==(const Effect&) const = default;
};

// Multiplies by `factor` exactly the fields that are lengths in points: dx, dy and blur of both
// shadows; blur and spread of a glow; the blur radius; the whole lighting transform; the scale of a
// noise mask; a decoration's insets and, for a radial paint, its radius. Colours, colour
// adjustments, opacities, intensities and angles stay as they are.
void scale_effect(Effect& effect, float factor);

}  // namespace vesk_ui
