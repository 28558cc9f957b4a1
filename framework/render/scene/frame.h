#pragma once
// One frame of the 3D scene as the renderer draws it. The draw list is plain data: extraction
// fills it from the world each frame, and an application may build one by hand. The scene frame
// around it holds every asset the list names by shared reference, so that nothing it draws can go
// away before the renderer is done with it, and carries the statistics cell back from the renderer.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "framework/assets/texture/texture.h"
#include "framework/base/type_identity.h"
#include "framework/math/colour.h"
#include "framework/math/transform.h"
#include "framework/math/vector.h"
#include "framework/render/asset_lease.h"
#include "framework/render/camera/bend.h"
#include "framework/render/camera/camera_layer.h"
#include "framework/render/camera/frame_camera.h"
#include "framework/render/light2d/light2d.h"
#include "framework/render/material/material.h"
#include "framework/render/mesh/mesh_data.h"
#include "framework/render/scene/cluster_light.h"
#include "framework/render/scene/morph_target_set.h"
#include "framework/render/scene/reprojection.h"
#include "framework/render/scene/scene_stats.h"
#include "framework/render/scene_data.h"
#include "framework/render/shadow/shadow_settings.h"
#include "framework/render/skinned_mesh/skinned_mesh_gpu_data.h"
#include "framework/render/sky/fog.h"
#include "framework/render/sky/stylised_sky.h"

namespace vesk_render::scene {

// A range of a draw list's flat list: the first index and the count.
struct ListRange {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  friend bool operator==(const ListRange&, const ListRange&) = default;
};

// A static mesh draw.
struct Instance {
  vesk_math::Transform3d transform;
  vesk_math::LinearRgba tint{1.0f, 1.0f, 1.0f, 1.0f};
  AssetLease mesh = kNoAsset;
  // kNoAsset draws with the renderer's built-in material.
  AssetLease material = kNoAsset;
  // The shader's per-instance texture; extraction names none.
  AssetLease texture = kNoAsset;
  std::array<float, 4> uv_rect{0.0f, 0.0f, 1.0f, 1.0f};  // u offset, v offset, u scale, v scale
  std::array<float, 2> uv_scroll{};
  // Into the draw list's morph_weights; (0, 0) for a mesh that does not morph.
  ListRange morph;
  // Read by the renderer; extraction writes 0.
  float draw_parameter = 0.0f;
  // The entity's index plus one, never 0 (0 is "nothing" in the pick buffer).
  std::uint32_t pick_id = 0;
  // Camera layers draw the instances whose bits meet their mask.
  std::uint32_t layers = 1;
  friend bool operator==(const Instance&, const Instance&) = default;
};

// Where a skinned draw takes its joint matrices from: the draw list's palette, or a clip of a
// baked set the renderer keeps (its frames sampled on the CPU at the draw's playback time).
enum class SkinPose : std::uint32_t { palette = 0, baked = 1 };

struct SkinnedDraw {
  Instance instance;
  // Its matrices in the draw list's palette.
  std::uint32_t palette_start = 0;
  std::uint32_t joint_count = 0;
  // Read by the renderer; extraction writes 0.
  float draw_parameter = 0.0f;
  // A baked pose reads the set registered with the renderer under `baked_set`, its clip `clip`
  // played at `speed` and `time` seconds; the palette range is then not read. Extraction poses
  // every draw by its palette.
  SkinPose pose = SkinPose::palette;
  std::array<std::uint32_t, 2> baked_set{};
  std::uint32_t clip = 0;
  float speed = 1.0f;
  float time = 0.0f;
  friend bool operator==(const SkinnedDraw&, const SkinnedDraw&) = default;
};

struct ParticleSprite {
  std::array<float, 4> color{};  // linear, straight alpha
  vesk_math::Vec3 centre;        // world space
  float size = 0.0f;             // world units
  float rotation = 0.0f;         // radians, clockwise on screen
  std::uint32_t sheet_frame = 0;
  friend bool operator==(const ParticleSprite&, const ParticleSprite&) = default;
};

// One particle effect: camera-facing quads of one texture, blended alike.
struct ParticleDraw {
  std::vector<ParticleSprite> sprites;
  AssetLease texture = kNoAsset;
  // The flipbook's grid as the effect's sheet module stores it, each at least 1.
  std::uint32_t sheet_columns = 1;
  std::uint32_t sheet_rows = 1;
  float soft_distance = 0.0f;  // at least 0
  std::uint8_t blend = 0;
  friend bool operator==(const ParticleDraw&, const ParticleDraw&) = default;
};

// The glyph and text records of world-space text, the decals and the debug lines are the
// renderer's: it alone reads their members. Extraction writes none of them.
struct SceneGlyph {
  std::array<float, 18> words{};  // 72 bytes, as the text pass uploads them
  friend bool operator==(const SceneGlyph&, const SceneGlyph&) = default;
};
struct SceneText {
  std::vector<SceneGlyph> glyphs;
  AssetLease atlas = kNoAsset;
  std::optional<float> msdf_pixel_range;
  friend bool operator==(const SceneText&, const SceneText&) = default;
};
struct Decal {
  vesk_math::Mat4 transform = vesk_math::Mat4::identity();
  std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};  // sRGB with alpha
  AssetLease texture = kNoAsset;
  float facing_threshold = 0.0f;
  friend bool operator==(const Decal&, const Decal&) = default;
};
struct DebugLine {
  std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
  vesk_math::Vec3 start;
  vesk_math::Vec3 end;
  friend bool operator==(const DebugLine&, const DebugLine&) = default;
};

// A directional light as the draw list keeps it.
struct DirectionalSlot {
  vesk_math::Vec3 direction;  // from the scene towards the light, unit length
  float intensity = 0.0f;
  vesk_math::Vec3 color{1.0f, 1.0f, 1.0f};
  friend bool operator==(const DirectionalSlot&, const DirectionalSlot&) = default;
};

inline constexpr DirectionalSlot kDefaultKeyLight{{0.3674047f, 0.8922687f, 0.2624319f}, 1.0f, {1.0f, 1.0f, 1.0f}};
inline constexpr DirectionalSlot kDefaultFillLight{{-0.7877263f, 0.3580574f, -0.5012804f}, 0.35f, {1.0f, 1.0f, 1.0f}};

// A texture the environment names; tag 1 names one, 0 leaves the place empty.
struct EnvironmentTexture {
  std::uint32_t tag = 0;
  std::array<std::uint32_t, 2> id{};
  friend bool operator==(const EnvironmentTexture&, const EnvironmentTexture&) = default;
};

// The scene's environment lighting. Its sky and ground colours make the analytical sky/ground
// ambient; the renderer reads the rest. A world may hold one as a resource.
struct FrameEnvironment {
  EnvironmentTexture cube;
  EnvironmentTexture second;
  std::array<float, 4> sky_color{0.55f, 0.68f, 0.92f, 1.0f};
  std::array<float, 4> ground_color{0.22f, 0.20f, 0.18f, 1.0f};
  float intensity = 0.0f;
  float ibl_intensity = 0.0f;
  friend bool operator==(const FrameEnvironment&, const FrameEnvironment&) = default;
};
static_assert(sizeof(FrameEnvironment) == 64);

// The scene's ambient light level, a world resource; negative levels read as 0.
struct AmbientLevel {
  float level = 0.25f;
  friend bool operator==(const AmbientLevel&, const AmbientLevel&) = default;
};

// A default-constructed list is the default draw list: every list empty, the scalars as below.
struct FrameDrawList {
  // At most kMaxCameraLayers; extraction leaves it empty.
  std::vector<camera::CameraLayer> camera_layers;
  std::vector<Instance> instances;
  // Point and spot lights; cluster_light_to_gpu checks each on its way to the GPU.
  std::vector<ClusterLight> cluster_lights;
  std::vector<light2d::Light2d> lights_2d;
  std::vector<SceneText> texts;
  std::vector<ParticleDraw> particles;
  std::vector<SkinnedDraw> skinned;
  // The skinned draws' joint matrices, back to back.
  std::vector<vesk_math::Mat4> palette;
  // The renderer's reflection probe placements (probe ids).
  std::vector<std::uint32_t> reflection_probes;
  // The instances' and skinned draws' morph weights, back to back.
  std::vector<float> morph_weights;
  std::vector<Decal> decals;
  std::vector<DebugLine> debug_lines;
  std::optional<sky::FrameSky> sky;
  // The projection (kind and its three floats), the view settings copied from the camera, eye,
  // target, up and aspect, in that order: the renderer's frame camera.
  camera::FrameCamera camera;
  shadow::ShadowSettings shadows;
  std::optional<sky::FogSettings> fog;
  DirectionalSlot key_light = kDefaultKeyLight;
  // 1: the key light is the sun, and shining at all it turns the scene's shadows on. Extraction
  // leaves it 0 (its shadow settings say whether shadows are on).
  std::uint8_t sun_flag = 0;
  DirectionalSlot fill_light = kDefaultFillLight;
  float ambient = 0.42f;
  // The renderer's toon-lighting switch.
  std::uint8_t toon = 0;
  // The camera's extra values; the renderer clears with them (sRGB with alpha).
  std::array<float, 4> camera_extra{0.0f, 0.0f, 0.0f, 1.0f};
  FrameEnvironment environment;
  // The renderer's screen-space reflection mode.
  std::uint32_t reflection_mode = 0;
  // What the renderer keeps of last frame for this view (none: nothing).
  std::optional<ReprojectionSettings> reprojection;
  // Extraction never sets it.
  std::optional<camera::BendView> bend;
  // The renderer's frame time step, seconds.
  float time_step = 0.016666668f;
  // The renderer's soft-particle fade distance and contrast.
  float soft_fade_distance = 0.35f;
  float soft_fade_contrast = 1.0f;
  std::uint8_t camera_flag = 0;
  // 1 in a default list, 0 in an extracted one.
  std::uint8_t default_view = 1;
  // The renderer's soft-particle switches (instances drawn as soft particles; only as particles)
  // and its GPU-culling switch.
  std::uint8_t instances_as_soft_particles = 0;
  std::uint8_t only_soft_particles = 0;
  std::uint8_t gpu_culling = 1;

  // Appends the draw and one matrix per joint; the draw's palette_start and joint_count are set to
  // where they went, and returned.
  ListRange push_skinned(SkinnedDraw draw, std::span<const vesk_math::Mat4> joints);
  // Appends the weights; (0, 0) for none.
  ListRange push_morph_weights(std::span<const float> weights);

  friend bool operator==(const FrameDrawList&, const FrameDrawList&) = default;
};

// An asset the frame holds for the renderer, under the lease the draw list names it by.
template <class T>
struct HeldAsset {
  AssetLease lease = kNoAsset;
  std::shared_ptr<const T> asset;
  friend bool operator==(const HeldAsset&, const HeldAsset&) = default;
};

struct SceneFrame : SceneData {
  FrameDrawList draws;
  // Each once, in order of first use.
  std::vector<HeldAsset<mesh::MeshGpuData>> meshes;
  std::vector<HeldAsset<skinned_mesh::SkinnedMeshGpuData>> skinned_meshes;
  // Keyed by the lease of the mesh that uses the set, once per mesh.
  std::vector<HeldAsset<MorphTargetSet>> morph_sets;
  std::vector<HeldAsset<material::Material>> materials;
  std::vector<HeldAsset<vesk_assets::texture::Texture>> textures;
  std::shared_ptr<SceneStatsCell> stats;
};

}  // namespace vesk_render::scene

template <>
struct vesk::TypeName<vesk_render::scene::SceneFrame> : vesk::NamedAs<"vesk_render::scene::SceneFrame"> {};
template <>
struct vesk::TypeName<vesk_render::scene::FrameEnvironment>
    : vesk::NamedAs<"vesk_render::scene::FrameEnvironment"> {};
template <>
struct vesk::TypeName<vesk_render::scene::AmbientLevel> : vesk::NamedAs<"vesk_render::scene::AmbientLevel"> {};
