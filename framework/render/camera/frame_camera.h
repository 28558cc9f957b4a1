#pragma once
// The camera a frame is drawn from, as its draw list leads with it (and as each camera layer
// carries its own): the projection, its post settings, where it stands and looks, and the target's
// aspect ratio. The matrices are right-handed with clip depth 0 at `near` and 1 at `far`.
#include <variant>

#include "framework/math/vector.h"
#include "framework/render/camera/post_settings.h"

namespace vesk_render::camera {

struct OrthographicProjection {
  float half_height = 1.0f;  // world units; the half width is this times the aspect
  friend bool operator==(const OrthographicProjection&, const OrthographicProjection&) = default;
};
struct PerspectiveProjection {
  float fov_y = 1.0471976f;  // vertical, radians
  friend bool operator==(const PerspectiveProjection&, const PerspectiveProjection&) = default;
};
// The alternative's index is the draw list's projection kind: 0 orthographic, 1 perspective.
using FrameProjection = std::variant<OrthographicProjection, PerspectiveProjection>;

struct FrameCamera {
  FrameProjection projection = PerspectiveProjection{};
  float near = 0.1f;
  float far = 500.0f;
  PostSettings view;
  vesk_math::Vec3 eye{0.0f, 8.0f, 14.0f};
  vesk_math::Vec3 target{0.0f, 0.0f, 0.0f};
  vesk_math::Vec3 up{0.0f, 1.0f, 0.0f};
  float aspect = 1.7777778f;  // width over height
  friend bool operator==(const FrameCamera&, const FrameCamera&) = default;
};

// Column-major. A perspective aspect below 0.01 (or NaN) is taken as 0.01; an orthographic one is
// used as it is. Equal near and far give non-finite entries, which nothing here refuses.
vesk_math::Mat4 camera_projection(const FrameCamera& camera);
// camera_projection times the right-handed look-at view of eye, target and up.
vesk_math::Mat4 camera_view_proj(const FrameCamera& camera);

}  // namespace vesk_render::camera
