#pragma once
// The rows and frame blocks the after-scene passes draw from, built on the CPU from one frame's
// draw list: particle effect sprites (back to front per effect, one batch per effect and blend
// mode), soft-particle billboards (the instances, back to front) and light shafts (one cone per
// qualifying spot light). Nothing here touches the GPU, so each rule is checked without a device;
// the upload and the passes are in after_scene_passes.h.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu_render/material_table/material_row.h"
#include "framework/math/vector.h"
#include "framework/render/camera/frame_camera.h"
#include "framework/render/scene/cluster_light.h"
#include "framework/render/scene/frame.h"
#include "framework/render/sky/fog.h"

namespace vesk_render {

// 64 bytes: centre xyz and size; colour (linear, straight alpha); sheet rectangle u0, v0, u1, v1;
// rotation, texture layer, max(soft distance, 0), 0.
struct SpriteRow {
  std::array<float, 16> words{};
  friend bool operator==(const SpriteRow&, const SpriteRow&) = default;
};
static_assert(sizeof(SpriteRow) == 64);

// The rows [first_row, end_row) of one effect, drawn with its blend mode's pipeline.
struct SpriteBatch {
  std::uint8_t blend_mode = 0;
  std::uint32_t first_row = 0;
  std::uint32_t end_row = 0;
  friend bool operator==(const SpriteBatch&, const SpriteBatch&) = default;
};

// 80 bytes: the model matrix's four columns, then the colour.
struct SoftParticleRow {
  std::array<float, 20> words{};
  friend bool operator==(const SoftParticleRow&, const SoftParticleRow&) = default;
};
static_assert(sizeof(SoftParticleRow) == 80);

// 68 bytes: the cone's model matrix (four columns), then the light's index in the light list,
// which the shaft shader reads the light's row by.
struct ShaftRow {
  std::array<float, 16> model{};
  std::uint32_t light_index = 0;
  friend bool operator==(const ShaftRow&, const ShaftRow&) = default;
};
static_assert(sizeof(ShaftRow) == 68);

// At most this many shafts a frame: the rest of the qualifying lights are left out.
inline constexpr std::uint32_t max_light_shafts = 64;
// A spot cone is drawn no wider than this slope (tan 75 degrees), the shaft shader's cap.
inline constexpr float shaft_slope_cap = 3.732051f;

// The sheet frame's rectangle (u0, v0, u1, v1) of a columns x rows flipbook; both counts read as
// at least 1 and the frame index wraps over their product (taken in 64 bits, so no product
// overflows).
std::array<float, 4> sprite_sheet_rect(std::uint32_t columns, std::uint32_t rows, std::uint32_t frame);

// Appends each effect's sprites far to near from `eye` and one batch per effect that added any.
// An effect whose texture has no handle in `textures` is skipped; the handle is the layer of the
// sprite texture array.
void build_sprite_rows(std::span<const scene::ParticleDraw> effects, const TextureHandleMap& textures,
                       vesk_math::Vec3 eye, std::vector<SpriteRow>& rows, std::vector<SpriteBatch>& batches);

// The instances as soft particles, far to near from `eye` by the distance of their position
// (equal distances keep list order), when the list draws them so (`instances_as_soft_particles`
// is 1); otherwise none.
void build_soft_particle_rows(const scene::FrameDrawList& list, vesk_math::Vec3 eye,
                              std::vector<SoftParticleRow>& rows);

// The shaft of one light, when it is a spot with a positive finite range, finite position, inner
// cone and direction, a direction longer than 1e-4 and an outer cone cosine strictly inside 0..1.
std::optional<ShaftRow> light_shaft_row(const scene::ClusterLight& light, std::uint32_t index);
// The lights' shafts in list order, at most max_light_shafts; none unless the fog is denser than 0.
void build_light_shaft_rows(std::span<const scene::ClusterLight> lights, const sky::FogSettings& fog,
                            std::vector<ShaftRow>& rows);

// The frame blocks of the three programs (176, 160 and 176 bytes).
std::array<float, 44> sprite_frame_block(const camera::FrameCamera& camera);
std::array<float, 40> particle_frame_block(const camera::FrameCamera& camera, float fade_distance, float contrast);
std::array<float, 44> shaft_frame_block(const camera::FrameCamera& camera, const sky::FogSettings& fog);

}  // namespace vesk_render
