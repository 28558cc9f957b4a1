/*
 * Classifies draws and tests their bounds against a view. Culling takes the sphere from
 * view_sphere, while view_depth keeps the unbent centre.
 */
#include "framework/gpu_render/scene_draws/prepared_draw.h"

namespace vesk_render {

DrawClass render_class(std::uint32_t features, float opacity) {
  // Tested first, so a draw with both bits (0x44) is transmissive. An opacity of exactly 0.999f
  // still counts as opaque.
  if ((features & kFeatureTransmission) != 0) return DrawClass::transmissive;
  if ((features & kFeatureBlend) != 0 || opacity < 0.999f) return DrawClass::translucent;
  return DrawClass::opaque;
}

DrawSphere view_sphere(const PreparedDraw& draw, const DrawView& view) {
  if (!view.bend) return {draw.centre, draw.radius};
  const camera::BentSphere bent = camera::bend_bounding_sphere(*view.bend, draw.centre, draw.radius);
  return {bent.centre, bent.radius};
}

bool sphere_visible(const DrawView& view, const DrawSphere& sphere) {
  for (const DrawPlane& p : view.planes) {
    const float distance = p[0] * sphere.centre.x + p[1] * sphere.centre.y + p[2] * sphere.centre.z + p[3];
    // With radius 2, distance -1.5 passes and -2.5 culls.
    if (!(distance >= -sphere.radius)) return false;
  }
  return true;
}

float view_depth(const PreparedDraw& draw, const DrawView& view) {
  return vesk_math::dot(draw.centre - view.eye, view.forward);
}

}  // namespace vesk_render
