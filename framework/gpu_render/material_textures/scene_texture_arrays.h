#pragma once
// The scene's material textures: every map a material row names is one 32-bit handle into one of
// three array textures, so that a draw never rebinds textures.
//
//   0                 the built-in white layer of the albedo array
//   1 .. cap - 1      a 512 x 512 layer of the albedo array (nearest filtered, sRGB)
//   1024 .. 1039      a layer of the mipmapped detail array (linear filtered)
//   1040 .. 3855      a block-compressed layer: 1040 + 256 x first mip + layer
//
// Until the scene pass owns them, the material table, its maps and the arrays live together in
// SceneMaterialResources, which the scene pass takes in unchanged. The caps that depend on the
// renderer's configuration (albedo layers, detail size and budget, block layers) are arguments of
// its construction. The bind groups that sample the arrays belong to the scene pass; it fills the
// hooks that rebuild them.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/assets/texture/texture.h"
#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/material_streaming/detail_streaming.h"
#include "framework/gpu_render/material_table/material_table.h"
#include "framework/gpu_render/material_textures/detail_plan.h"
#include "framework/render/error.h"

namespace vesk_render {

inline constexpr std::uint32_t kAlbedoLayersMax = 1024;
inline constexpr std::uint32_t kDetailHandleBase = 1024;
inline constexpr std::uint32_t kBlockHandleBase = 1040;
inline constexpr std::uint32_t kBlockLayersMax = 256;
inline constexpr std::uint32_t kBlockHandleLast = 3855;
inline constexpr std::uint32_t kBlockArraySide = 1024;
inline constexpr std::uint32_t kBlockArrayMips = 11;

// The texture id that always names the white layer.
inline constexpr AssetLease kWhiteTexture = kNoAsset;

enum class BlockFamily : std::uint8_t { Bc7, Astc4x4, Etc2 };
std::string_view name_of(BlockFamily family);

// ETC2 RGB8 blocks as opaque ETC2 RGBA8 ones: each 8-byte colour block after an alpha block that
// decodes to 255 everywhere.
std::vector<std::uint8_t> widen_etc2_rgb8_blocks(std::span<const std::uint8_t> blocks);

struct AlbedoLayerSource {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

struct AlbedoArray {
  vesk_gpu::TextureHandle texture;
  vesk_gpu::TextureViewHandle view;
  std::uint32_t capacity = 0;
  std::uint32_t cap = 0;
  std::uint32_t high_water = 1;  // layer 0 is the white layer
  std::vector<std::uint32_t> free_slots;
  // The only copy from which layers are rebuilt when the array grows.
  std::unordered_map<std::uint32_t, AlbedoLayerSource> cache;
};

struct BlockArray {
  bool bc = false;
  bool astc = false;
  bool etc2 = false;
  std::optional<BlockFamily> family;
  vesk_gpu::TextureHandle texture;   // none until the first layer
  vesk_gpu::TextureViewHandle view;  // the placeholder's until then
  std::uint32_t capacity = 0;
  std::uint32_t cap = kBlockLayersMax;
  std::uint32_t high_water = 0;
  std::vector<std::uint32_t> free_layers;
};

struct DetailTextures {
  DetailSizing sizing;
  std::optional<DetailArraySizing> plan;
  vesk_gpu::TextureHandle texture;   // none until created
  vesk_gpu::TextureViewHandle view;  // the placeholder's until then
  std::vector<std::int64_t> owners;  // per layer ever used: 1024 + layer, or -1 when free
  std::uint32_t misses = 0;
  std::optional<DetailStreaming> streaming;
};

struct SceneTextureCaps {
  std::uint32_t albedo_layers = kAlbedoLayersMax;  // lowered to the adapter's array-layer limit
  DetailSizing detail;
  std::uint32_t block_layers = kBlockLayersMax;
  // Keep every detail layer's source and size the array by the resident levels.
  std::optional<std::uint32_t> streaming_max_resident_side;
};

// An awaited step, polled until it answers.
using PendingStep = std::function<std::optional<std::expected<void, RenderError>>(const vesk::Waker&)>;

struct SceneTextureHooks {
  // After the albedo or detail array was replaced.
  std::function<void()> rebuild_albedo_bind_group{};
  // After the block array grew (the table's bind groups sample it).
  std::function<void()> rebuild_block_bind_group{};
  // The pipelines of the materials whose colour maps use `handle`, before its data turns linear.
  std::function<PendingStep(std::uint32_t handle)> prepare_linear_colour_pipelines{};
  // A per-slot texture other passes keep for an albedo slot is stale.
  std::function<void(std::uint32_t slot)> drop_slot_texture{};
};

struct SceneMaterialResources {
  MaterialTable table;
  MaterialRowMaps material_rows;
  TextureHandleMap texture_handles;
  AlbedoArray albedo;
  std::optional<BlockArray> block;
  DetailTextures detail;
  SceneTextureHooks hooks;

  // The table with the default material in row 0, a one-layer albedo array holding the white
  // layer, the detail and block placeholders, and the block state when the device samples at
  // least one compressed family.
  static SceneMaterialResources create(const vesk_gpu::Device& device, std::uint32_t width_base,
                                       std::uint32_t instance_lines, const SceneTextureCaps& caps,
                                       MaterialTableHooks table_hooks = {}, SceneTextureHooks texture_hooks = {});
};

// Places `texture` under `id`: RGBA8 2D single-layer textures into the albedo array, every other
// one into the block array. Resumable: the first poll may wait on the linear-colour pipelines;
// polling again after the answer stops the program.
class TextureUpsert {
 public:
  TextureUpsert(SceneMaterialResources& resources, const vesk_gpu::Device& device, AssetLease id,
                std::shared_ptr<const vesk_assets::texture::Texture> texture);
  std::optional<std::expected<void, RenderError>> poll(const vesk::Waker& waker);

 private:
  enum class State : std::uint8_t { Start, Waiting, Finished };
  SceneMaterialResources* resources_;
  vesk_gpu::Device device_;
  AssetLease id_;
  std::shared_ptr<const vesk_assets::texture::Texture> texture_;
  State state_ = State::Start;
  PendingStep waiting_;
};
TextureUpsert upsert_texture_rgba8(SceneMaterialResources& resources, const vesk_gpu::Device& device, AssetLease id,
                                   std::shared_ptr<const vesk_assets::texture::Texture> texture);

// One queue write of a 512 x 512 layer.
void write_albedo_layer(const SceneMaterialResources& resources, const vesk_gpu::Device& device, std::uint32_t layer,
                        std::span<const std::uint8_t> bytes);

// Gives a handle's storage back; handle 0 and unknown ranges change nothing.
void release_texture_handle(SceneMaterialResources& resources, std::uint32_t handle);
// Marks the id's handle linear unless `format` is an sRGB format; nothing without a handle.
void refresh_texture_linear_flag(SceneMaterialResources& resources, const vesk_gpu::Device& device, AssetLease id,
                                 vesk_assets::texture::TextureFormat format);

// Sizes the detail array once, while none exists.
void plan_detail_array(SceneMaterialResources& resources,
                       std::span<const vesk_assets::texture::Texture* const> textures);
// Creates the detail array (a full chain of side x side, `layers` layers) unless one exists.
void create_detail_array(SceneMaterialResources& resources, const vesk_gpu::Device& device, std::uint32_t side,
                         std::uint32_t layers);
// One mip of one detail layer; nothing while no detail array exists.
void write_detail_mip(const SceneMaterialResources& resources, const vesk_gpu::Device& device, std::uint32_t layer,
                      std::uint32_t mip, std::uint32_t side, std::span<const std::uint8_t> bytes);

// Puts an RGBA8 texture into detail layer `layer` (resampled to the plan's side, with its mips)
// and points `id` at handle 1024 + layer, retargeting the rows of its previous handle.
std::expected<void, RenderError> upload_material_detail(SceneMaterialResources& resources,
                                                        const vesk_gpu::Device& device, AssetLease id,
                                                        const vesk_assets::texture::Texture& texture,
                                                        std::uint32_t layer, std::optional<std::uint32_t> previous);

// Whether a texture may be evicted: nothing holds it strongly, the asset server has no load of it
// pending, no live material names it in a slot and it is not kept.
struct TextureHolders {
  bool strongly_held = false;
  bool pending = false;
};
bool texture_evictable(AssetLease id, const TextureHolders& holders,
                       std::span<const material::Material* const> live_materials,
                       const std::unordered_set<AssetLease, AssetLeaseHash>& keep);

}  // namespace vesk_render
