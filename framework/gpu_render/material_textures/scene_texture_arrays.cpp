/*
 * Stores material textures in three GPU array textures and keeps the table rows pointing at the
 * right 32-bit handles. TextureUpsert::poll sends RGBA8 pixels to store_rgba8 and everything else
 * to store_block; both choose a layer, grow the array if needed, write the data and finish in
 * point_id_at, which retargets rows and passes on a release callback for the old handle. Detail
 * layers come in through upload_material_detail, which needs a plan set by plan_detail_array
 * beforehand. All of this shares one SceneMaterialResources. Growing an array replaces its texture
 * and view, so the bind group hooks have to run afterwards.
 */
#include "framework/gpu_render/material_textures/scene_texture_arrays.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "framework/base/fatal.h"
#include "framework/gpu_render/material_table/colour.h"
#include "framework/gpu_render/material_textures/texture_resampling.h"
#include "framework/render/material/texture_slots.h"

namespace vesk_render {

namespace {

namespace tex = vesk_assets::texture;
using FK = tex::TextureFormat::Kind;
namespace c = vesk_gpu::c;

// Computed as the enumerator directly after ASTC4x4Unorm, so it depends on the WebGPU header
// keeping the sRGB variant next to the linear one.
constexpr c::WGPUTextureFormat kAstc4x4UnormSrgb =
    static_cast<c::WGPUTextureFormat>(static_cast<std::uint32_t>(c::WGPUTextureFormat::ASTC4x4Unorm) + 1);

// The alpha block of an opaque ETC2 RGBA8 block: EAC with base 255, multiplier 1, every index 0.
constexpr std::array<std::uint8_t, 8> kOpaqueEacBlock{0xFF, 0x10, 0x92, 0x49, 0x24, 0x92, 0x49, 0x24};

RenderError backend(std::string_view operation, std::string message) { return Backend{operation, std::move(message)}; }

// The dimension is spelled out because WebGPU gives a texture with a single layer a plain 2D view
// by default, which would not fit a binding declared as a 2D array.
vesk_gpu::TextureViewHandle array_view(const vesk_gpu::TextureHandle& texture, std::string label) {
  return vesk_gpu::create_view(texture, vesk_gpu::TextureViewDescriptor{
                                            .label = std::move(label), .dimension = vesk_gpu::ViewDimension::d2_array});
}

// A one-texel 2D array standing in for an array that does not exist yet.
vesk_gpu::TextureViewHandle array_placeholder(const vesk_gpu::Device& device, std::string label) {
  const vesk_gpu::TextureHandle texture = device.create_texture({
      .label = label,
      .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
      .format = c::WGPUTextureFormat::RGBA8UnormSrgb,
  });
  const std::array<std::byte, 4> white{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}};
  device.write_texture(texture, white, 4, 1, 1);
  return array_view(texture, label + "-view");
}

// Linear and sRGB variants fall into one family, because linearity is recorded per handle in the
// material table and not in the array format. Both ETC2 kinds share a family because store_block
// widens RGB8 blocks to the RGBA8 layout. ASTC qualifies only as 4x4 and not HDR; nullopt makes
// store_block reject the texture.
std::optional<BlockFamily> family_of(tex::TextureFormat format) {
  switch (format.kind) {
    case FK::Bc7RgbaUnorm:
    case FK::Bc7RgbaUnormSrgb:
      return BlockFamily::Bc7;
    case FK::Etc2Rgb8Unorm:
    case FK::Etc2Rgb8UnormSrgb:
    case FK::Etc2Rgba8Unorm:
    case FK::Etc2Rgba8UnormSrgb:
      return BlockFamily::Etc2;
    case FK::Astc:
      if (format.block == tex::AstcBlock::B4x4 && format.channel != tex::AstcChannel::Hdr) return BlockFamily::Astc4x4;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// Every family gets its sRGB format, even when the first texture stored is linear;
// set_handle_linear marks the handles whose data is linear.
c::WGPUTextureFormat array_format_of(BlockFamily family) {
  switch (family) {
    case BlockFamily::Bc7:
      return c::WGPUTextureFormat::BC7RGBAUnormSrgb;
    case BlockFamily::Astc4x4:
      return kAstc4x4UnormSrgb;
    case BlockFamily::Etc2:
      return c::WGPUTextureFormat::ETC2RGBA8UnormSrgb;
  }
  // Reached only for a value outside the enumerators, since the switch returns for each of them.
  return c::WGPUTextureFormat::BC7RGBAUnormSrgb;
}

bool device_samples(const BlockArray& block, BlockFamily family) {
  switch (family) {
    case BlockFamily::Bc7:
      return block.bc;
    case BlockFamily::Astc4x4:
      return block.astc;
    case BlockFamily::Etc2:
      return block.etc2;
  }
  return false;
}

vesk_gpu::TextureHandle create_albedo_texture(const vesk_gpu::Device& device, std::uint32_t capacity) {
  return device.create_texture({
      .label = "off-albedo-array",
      // Copy-source too, so that layers can be read back when a frame is inspected.
      .usage = c::texture_usage::CopySrc | c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
      .width = kAlbedoLayerSide,
      .height = kAlbedoLayerSide,
      .format = c::WGPUTextureFormat::RGBA8UnormSrgb,
      .depth_or_array_layers = capacity,
  });
}

// Makes a new texture of the given capacity and refills it from the CPU cache, resampling each
// source again, instead of copying from the old texture. It calls no hook, so a caller that
// already has bind groups on the old view must rebuild them.
void replace_albedo_array(SceneMaterialResources& resources, const vesk_gpu::Device& device, std::uint32_t capacity) {
  AlbedoArray& albedo = resources.albedo;
  albedo.texture = create_albedo_texture(device, capacity);
  albedo.view = array_view(albedo.texture, "off-albedo-view");
  albedo.capacity = capacity;
  const std::vector<std::uint8_t> white(kAlbedoLayerBytes, 0xFF);
  write_albedo_layer(resources, device, 0, white);
  for (const auto& [slot, source] : albedo.cache) {
    // Slot 0 is reserved for the white layer written above, and a slot at or past the capacity has
    // no layer in the new texture.
    if (slot < 1 || slot >= capacity) continue;
    write_albedo_layer(resources, device, slot, resample_to_albedo_layer(source.width, source.height, source.pixels));
  }
}

// Records the id's new handle first, then moves table rows from the old handle to the new one.
// Callers write the layer before calling this, so rows never get pointed at a layer that has not
// been filled.
void point_id_at(SceneMaterialResources& resources, const vesk_gpu::Device& device, AssetLease id,
                 std::uint32_t handle) {
  const auto previous = resources.texture_handles.find(id);
  // The old handle is copied out as a value because the insert below overwrites the entry that the
  // iterator refers to.
  const std::optional<std::uint32_t> old =
      previous == resources.texture_handles.end() ? std::nullopt : std::optional<std::uint32_t>(previous->second);
  resources.texture_handles.insert_or_assign(id, handle);
  // An upload that lands in the slot the id already had keeps its handle, so there is nothing to
  // retarget and the layer just written is not released.
  if (old && *old != handle) {
    retarget_texture_handle(resources.table, device, *old, handle,
                            [&resources](std::uint32_t released) { release_texture_handle(resources, released); });
  }
}

std::expected<void, RenderError> store_rgba8(SceneMaterialResources& resources, const vesk_gpu::Device& device,
                                             AssetLease id, const tex::Texture& texture,
                                             std::span<const std::uint8_t> pixels) {
  constexpr std::string_view operation = "upsert_texture_rgba8";
  if (id == kWhiteTexture) {
    return std::unexpected(backend(operation, "upsert_texture_rgba8: the built-in white texture cannot be replaced"));
  }
  // Zero sides are tested first so that the division is defined, and dividing avoids overflow in
  // width x height x 4. For 2x2, 16 bytes give 16 / 4 / 2 = 2 rows and pass, while 15 bytes give 1
  // row and fail. Surplus bytes are accepted.
  if (texture.width == 0 || texture.height == 0 || pixels.size() / 4 / texture.width < texture.height) {
    return std::unexpected(backend(operation, "texture rgba size mismatch"));
  }
  AlbedoArray& albedo = resources.albedo;
  std::uint32_t slot = 0;
  const auto held = resources.texture_handles.find(id);
  // An id already in the albedo array is overwritten in place. The cap is at most 1024, so detail
  // and block handles fail this test and the id gets an albedo slot of its own.
  if (held != resources.texture_handles.end() && held->second >= 1 && held->second < albedo.cap) {
    slot = held->second;
  } else if (!albedo.free_slots.empty()) {
    // The slot is only read here; it leaves the free list further down, once the upload can no
    // longer fail.
    slot = albedo.free_slots.back();
  } else {
    slot = albedo.high_water;
  }
  // Slot 0 counts towards the cap, so a cap of 1 leaves room for the white layer alone and every
  // upload ends here.
  if (slot >= albedo.cap) return std::unexpected(backend(operation, "texture array full"));
  if (slot >= albedo.capacity) {
    // Doubles until the slot fits, limited by the cap. With capacity 4, slot 4 and cap 6, doubling
    // gives 8, which is cut to 6. The loop ends because the slot is already known to be below the
    // cap.
    std::uint32_t capacity = std::max<std::uint32_t>(albedo.capacity, 1);
    while (capacity <= slot && capacity < albedo.cap) capacity = std::min(capacity * 2, albedo.cap);
    // Growing comes before the new image enters the cache, so the refill handles the earlier
    // images and the new one is written once, below.
    replace_albedo_array(resources, device, capacity);
    if (resources.hooks.rebuild_albedo_bind_group) resources.hooks.rebuild_albedo_bind_group();
  }
  // Widened to size_t before multiplying so that large sides do not wrap in 32 bits. Only this
  // many bytes are cached, at source resolution, so a later growth resamples from the original
  // image and not from a resampled layer.
  const std::size_t length = std::size_t{texture.width} * texture.height * 4;
  albedo.cache.insert_or_assign(
      slot, AlbedoLayerSource{.width = texture.width,
                              .height = texture.height,
                              .pixels = {pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(length)}});
  if (resources.hooks.drop_slot_texture) resources.hooks.drop_slot_texture(slot);
  write_albedo_layer(resources, device, slot, resample_to_albedo_layer(texture.width, texture.height, pixels));
  // Erasing by value covers all three ways a slot is chosen; when the slot is not on the list this
  // does nothing.
  std::erase(albedo.free_slots, slot);
  // The high-water mark is the next layer never used, so reusing a lower slot leaves it as it is.
  albedo.high_water = std::max(albedo.high_water, slot + 1);
  point_id_at(resources, device, id, slot);
  return {};
}

// All rejections happen before the block state is touched, so a refused texture leaves the array,
// its family and its free layers as they were.
std::expected<void, RenderError> store_block(SceneMaterialResources& resources, const vesk_gpu::Device& device,
                                             AssetLease id, const tex::Texture& texture) {
  if (id == kWhiteTexture) {
    return std::unexpected(backend("upsert_texture", "upsert_texture: the built-in white texture cannot be replaced"));
  }
  if (!resources.block) {
    return std::unexpected(
        Unavailable{"this device stores no compressed textures; import with the capabilities "
                    "GpuContext::texture_capabilities reports"});
  }
  BlockArray& block = *resources.block;
  const std::string format_name = tex::name_of(texture.format);
  const std::optional<BlockFamily> family = family_of(texture.format);
  if (!family) {
    return std::unexpected(backend("from", fmt::format("{} cannot be stored compressed; encode material textures as "
                                                       "bc7, astc-4x4, etc2 or a Basis Universal format",
                                                       format_name)));
  }
  if (!device_samples(block, *family)) {
    return std::unexpected(Unavailable{fmt::format(
        "{} is not sampled by this device; import with the capabilities GpuContext::texture_capabilities reports",
        format_name)});
  }
  // The first accepted texture fixes the family, because one array texture has one format.
  // Releasing layers does not clear it.
  if (block.family && *block.family != *family) {
    return std::unexpected(backend("from", fmt::format("the compressed texture array holds {}, so {} cannot join it; "
                                                       "ship one compressed format per platform",
                                                       name_of(*block.family), format_name)));
  }
  if (texture.dimension != tex::TextureDimension::D2 || texture.depth_or_layers != 1) {
    return std::unexpected(
        backend("from", fmt::format("compressed {} textures are not stored; use 2D", tex::name_of(texture.dimension))));
  }
  // With square power-of-two sides, each source level has exactly the size of one array level, so
  // blocks are copied without resampling. A width of 0 fails the single-bit test.
  if (texture.width != texture.height || !std::has_single_bit(texture.width)) {
    return std::unexpected(backend("from", fmt::format("compressed textures must be square powers of two, got {}x{}",
                                                       texture.width, texture.height)));
  }
  // For a power of two the trailing zero count is its logarithm: 512 gives 9, and the full chain
  // down to 1x1 then has 10 levels.
  const std::uint32_t log2_width = static_cast<std::uint32_t>(std::countr_zero(texture.width));
  if (texture.levels.size() < log2_width + 1) {
    return std::unexpected(backend("from", fmt::format("compressed texture has {} mip levels, needs the full chain of "
                                                       "{} (vesk pack encodes one)",
                                                       texture.levels.size(), log2_width + 1)));
  }
  // Aligns the source chain with the 1024 array. A 256 texture has logarithm 8, so its level 0
  // goes to array mip 2. A 2048 texture has logarithm 11, so its level 0 is skipped and level 1
  // goes to mip 0.
  const std::uint32_t first_mip = log2_width >= 10 ? 0 : 10 - log2_width;
  const std::uint32_t skipped = log2_width > 10 ? log2_width - 10 : 0;

  std::uint32_t layer = 0;
  const auto held = resources.texture_handles.find(id);
  // The remainder strips the first mip from a block handle: 1557 - 1040 = 517, and 517 % 256 =
  // layer 5.
  if (held != resources.texture_handles.end() && held->second >= kBlockHandleBase && held->second <= kBlockHandleLast &&
      (held->second - kBlockHandleBase) % kBlockLayersMax < block.high_water) {
    layer = (held->second - kBlockHandleBase) % kBlockLayersMax;
  } else if (!block.free_layers.empty()) {
    layer = block.free_layers.back();
    // Popping at once is fine here, unlike in store_rgba8, because no error return follows.
    block.free_layers.pop_back();
  } else {
    if (block.high_water >= block.cap) {
      return std::unexpected(
          Unavailable{fmt::format("the compressed texture array is full ({} layers)", kBlockLayersMax)});
    }
    layer = block.high_water++;
  }
  block.family = *family;

  bool grew = false;
  if (block.high_water > block.capacity) {
    // Capacity starts at 4 and doubles: the fifth layer raises it to 8. The high-water mark never
    // passes the cap, so cutting the result to the cap still leaves room for the new layer.
    std::uint32_t capacity = std::max<std::uint32_t>(block.capacity, 4);
    while (capacity < block.high_water) capacity *= 2;
    capacity = std::min(capacity, block.cap);
    const vesk_gpu::TextureHandle grown = device.create_texture({
        .label = "block-array",
        .usage = c::texture_usage::CopySrc | c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
        .width = kBlockArraySide,
        .height = kBlockArraySide,
        .format = array_format_of(*family),
        .mip_level_count = kBlockArrayMips,
        .depth_or_array_layers = capacity,
    });
    // BlockArray keeps no CPU copy of its layers, so the old contents are copied on the GPU, mip
    // by mip, before the old handle is replaced. The first texture has nothing to copy.
    if (block.texture && block.capacity > 0) {
      auto encoder = device.create_command_encoder("block-array-grow");
      for (std::uint32_t mip = 0; mip < kBlockArrayMips; ++mip) {
        // Copies of compressed textures work in whole 4x4 blocks, so the sides of the smallest
        // mips are rounded up: mip 9 is 2 texels wide and is copied as 4.
        const std::uint32_t side = ((kBlockArraySide >> mip) + 3) / 4 * 4;
        encoder.copy_texture_level(block.texture, grown, mip, side, side, block.capacity);
      }
      device.submit_one(encoder.finish("block-array-grow"));
    }
    block.texture = grown;
    block.view = array_view(grown, "block-array-view");
    block.capacity = capacity;
    grew = true;
  }

  // RGB8 blocks take 8 bytes, while the array's RGBA8 format expects 16, so the alpha half has to
  // be inserted.
  const bool widen = texture.format.kind == FK::Etc2Rgb8Unorm || texture.format.kind == FK::Etc2Rgb8UnormSrgb;
  for (std::uint32_t mip = first_mip; mip < kBlockArrayMips; ++mip) {
    // For a 256 texture, mip 2 reads level 0 and mip 10 reads level 8, the 1x1 level. Array mips
    // above the first one are not written for this layer.
    const std::size_t source_level = skipped + mip - first_mip;
    if (source_level >= texture.levels.size()) break;
    const std::uint32_t blocks = ((kBlockArraySide >> mip) + 3) / 4;
    const std::vector<std::uint8_t>& level = texture.levels[source_level];
    // Declared outside the branch because the span points into it until the write below.
    std::vector<std::uint8_t> widened;
    std::span<const std::uint8_t> bytes = level;
    if (widen) {
      widened = widen_etc2_rgb8_blocks(level);
      bytes = widened;
    }
    // All three families use 16 bytes per block once RGB8 has been widened, which gives the row
    // pitch. The extent is given in whole blocks, as in the copy above.
    device.write_texture_at(block.texture, mip, 0, 0, layer, std::as_bytes(bytes), 16 * blocks, blocks, 4 * blocks,
                            4 * blocks);
  }
  if (grew && resources.hooks.rebuild_block_bind_group) resources.hooks.rebuild_block_bind_group();
  // The first mip is packed into the handle along with the layer: mip 2 and layer 5 give 1040 +
  // 512 + 5 = 1557. The largest pair, mip 10 and layer 255, gives 3855, which is kBlockHandleLast.
  point_id_at(resources, device, id, kBlockHandleBase + kBlockLayersMax * first_mip + layer);
  return {};
}

}  // namespace

// The alpha block goes before the colour block, as the ETC2 RGBA8 layout requires, so 16 input
// bytes become 32. A trailing piece shorter than 8 bytes is dropped.
std::vector<std::uint8_t> widen_etc2_rgb8_blocks(std::span<const std::uint8_t> blocks) {
  std::vector<std::uint8_t> widened;
  widened.reserve(blocks.size() * 2);
  for (std::size_t at = 0; at + 8 <= blocks.size(); at += 8) {
    widened.insert(widened.end(), kOpaqueEacBlock.begin(), kOpaqueEacBlock.end());
    widened.insert(widened.end(), blocks.begin() + static_cast<std::ptrdiff_t>(at),
                   blocks.begin() + static_cast<std::ptrdiff_t>(at + 8));
  }
  return widened;
}

std::string_view name_of(BlockFamily family) {
  switch (family) {
    case BlockFamily::Bc7:
      return "Bc7";
    case BlockFamily::Astc4x4:
      return "Astc4x4";
    case BlockFamily::Etc2:
      return "Etc2";
  }
  return "Bc7";
}

SceneMaterialResources SceneMaterialResources::create(const vesk_gpu::Device& device, std::uint32_t width_base,
                                                      std::uint32_t instance_lines, const SceneTextureCaps& caps,
                                                      MaterialTableHooks table_hooks, SceneTextureHooks texture_hooks) {
  SceneMaterialResources made{
      .table = MaterialTable::construct(device, width_base, instance_lines, std::move(table_hooks)),
      .material_rows = {},
      .texture_handles = {},
      .albedo = {},
      .block = std::nullopt,
      .detail = {},
      .hooks = std::move(texture_hooks),
  };
  // The lower bound keeps room for the white layer; the upper bound keeps albedo handles below
  // 1024, where detail handles begin.
  made.albedo.cap = std::clamp<std::uint32_t>(caps.albedo_layers, 1, kAlbedoLayersMax);
  replace_albedo_array(made, device, 1);
  made.detail.sizing = caps.detail;
  made.detail.view = array_placeholder(device, "off-albedo-detail-placeholder");
  // Whether this state exists decides how upload_material_detail works: write one layer in place,
  // or register its source and rebuild the array.
  if (caps.streaming_max_resident_side) {
    made.detail.streaming.emplace();
    made.detail.streaming->registry.max_resident_edge = *caps.streaming_max_resident_side;
  }
  BlockArray block;
  block.bc = device.has_feature(c::WGPUFeatureName::TextureCompressionBC);
  block.astc = device.has_feature(c::WGPUFeatureName::TextureCompressionASTC);
  block.etc2 = device.has_feature(c::WGPUFeatureName::TextureCompressionETC2);
  // Without any of the three features the block state stays empty, and store_block answers
  // Unavailable.
  if (block.bc || block.astc || block.etc2) {
    // At most 256 layers, because a block handle holds its layer modulo 256.
    block.cap = std::min(caps.block_layers, kBlockLayersMax);
    block.view = array_placeholder(device, "block-array-placeholder");
    made.block = std::move(block);
  }
  return made;
}

// Holds a plain pointer to the resources, so they must outlive the upsert. The texture is shared,
// which keeps its pixels alive between polls.
TextureUpsert::TextureUpsert(SceneMaterialResources& resources, const vesk_gpu::Device& device, AssetLease id,
                             std::shared_ptr<const tex::Texture> texture)
    : resources_(&resources), device_(device), id_(id), texture_(std::move(texture)) {}

// Returns nullopt while the pipelines are pending and the result once done. When there is nothing
// to wait for, the first poll runs straight through to the store.
std::optional<std::expected<void, RenderError>> TextureUpsert::poll(const vesk::Waker& waker) {
  if (state_ == State::Finished) vesk::fatal("a texture upsert was polled after it finished");
  SceneMaterialResources& resources = *resources_;
  if (state_ == State::Start) {
    state_ = State::Waiting;
    const auto held = resources.texture_handles.find(id_);
    // Only a linear texture going to an id that already has a handle needs the wait, since
    // materials may already be drawing with that handle. The hook may also return an empty step,
    // which skips the wait.
    if (!texture_->format.is_srgb() && held != resources.texture_handles.end() &&
        resources.hooks.prepare_linear_colour_pipelines) {
      waiting_ = resources.hooks.prepare_linear_colour_pipelines(held->second);
    }
  }
  if (waiting_) {
    auto answered = waiting_(waker);
    if (!answered) return std::nullopt;
    waiting_ = nullptr;
    if (!*answered) {
      state_ = State::Finished;
      return std::unexpected(answered->error());
    }
  }
  // Set before storing, so a failed store also counts as the final answer.
  state_ = State::Finished;
  const std::optional<std::span<const std::uint8_t>> pixels = texture_->rgba8_pixels();
  auto stored = pixels ? store_rgba8(resources, device_, id_, *texture_, *pixels)
                       : store_block(resources, device_, id_, *texture_);
  if (!stored) return std::unexpected(std::move(stored.error()));
  // Has to follow the store, which is what gives the id its current handle.
  refresh_texture_linear_flag(resources, device_, id_, texture_->format);
  return std::expected<void, RenderError>{};
}

// Only builds the upsert; nothing is written until it is polled.
TextureUpsert upsert_texture_rgba8(SceneMaterialResources& resources, const vesk_gpu::Device& device, AssetLease id,
                                   std::shared_ptr<const tex::Texture> texture) {
  return TextureUpsert(resources, device, id, std::move(texture));
}

void write_albedo_layer(const SceneMaterialResources& resources, const vesk_gpu::Device& device, std::uint32_t layer,
                        std::span<const std::uint8_t> bytes) {
  device.write_texture_at(resources.albedo.texture, 0, 0, 0, layer, std::as_bytes(bytes), kAlbedoLayerSide * 4,
                          kAlbedoLayerSide, kAlbedoLayerSide, kAlbedoLayerSide);
}

void release_texture_handle(SceneMaterialResources& resources, std::uint32_t handle) {
  AlbedoArray& albedo = resources.albedo;
  // Compared with the cap and not with 1024, so under a lower cap the handles between the two
  // match no branch and are ignored.
  if (handle >= 1 && handle < albedo.cap) {
    albedo.cache.erase(handle);
    if (resources.hooks.drop_slot_texture) resources.hooks.drop_slot_texture(handle);
    // A handle released twice must not be listed twice, or two textures would be given the same
    // layer.
    if (std::ranges::find(albedo.free_slots, handle) == albedo.free_slots.end()) albedo.free_slots.push_back(handle);
  } else if (handle >= kDetailHandleBase && handle < kBlockHandleBase) {
    const std::uint32_t layer = handle - kDetailHandleBase;
    if (layer < resources.detail.owners.size()) resources.detail.owners[layer] = -1;
    if (resources.detail.streaming) release_detail_layer(*resources.detail.streaming, layer);
  } else if (handle >= kBlockHandleBase && handle <= kBlockHandleLast && resources.block) {
    BlockArray& block = *resources.block;
    // The first mip in the handle is irrelevant here, because a layer is freed with its whole mip
    // chain.
    const std::uint32_t layer = (handle - kBlockHandleBase) % kBlockLayersMax;
    if (block.texture && layer < block.high_water &&
        std::ranges::find(block.free_layers, layer) == block.free_layers.end()) {
      block.free_layers.push_back(layer);
    }
  }
}

void refresh_texture_linear_flag(SceneMaterialResources& resources, const vesk_gpu::Device& device, AssetLease id,
                                 tex::TextureFormat format) {
  const auto held = resources.texture_handles.find(id);
  if (held == resources.texture_handles.end()) return;
  resources.table.set_handle_linear(device, held->second, !format.is_srgb());
}

void plan_detail_array(SceneMaterialResources& resources, std::span<const tex::Texture* const> textures) {
  // Until the texture exists, a further call replaces the plan. Afterwards the plan stays, since
  // the array was sized from it.
  if (resources.detail.texture) return;
  resources.detail.plan = plan_detail_array(textures, resources.detail.sizing);
}

void create_detail_array(SceneMaterialResources& resources, const vesk_gpu::Device& device, std::uint32_t side,
                         std::uint32_t layers) {
  DetailTextures& detail = resources.detail;
  // Lets upload_material_detail call this for every layer while only the first call creates the
  // array.
  if (detail.texture) return;
  // The bit width of the side gives the full mip chain: 512 gives 10 levels. Raising the side to
  // at least 1 keeps the level count from being 0.
  detail.texture = device.create_texture({
      .label = "off-albedo-detail-array",
      // Copy-source too, so that layers can be read back when a frame is inspected.
      .usage = c::texture_usage::CopySrc | c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
      .width = side,
      .height = side,
      .format = c::WGPUTextureFormat::RGBA8UnormSrgb,
      .mip_level_count = static_cast<std::uint32_t>(std::bit_width(std::max<std::uint32_t>(side, 1))),
      .depth_or_array_layers = layers,
  });
  detail.view = array_view(detail.texture, "off-albedo-detail-view");
  if (resources.hooks.rebuild_albedo_bind_group) resources.hooks.rebuild_albedo_bind_group();
}

void write_detail_mip(const SceneMaterialResources& resources, const vesk_gpu::Device& device, std::uint32_t layer,
                      std::uint32_t mip, std::uint32_t side, std::span<const std::uint8_t> bytes) {
  if (!resources.detail.texture) return;
  device.write_texture_at(resources.detail.texture, mip, 0, 0, layer, std::as_bytes(bytes), 4 * side, side, side, side);
}

namespace {

// Every kept layer again into a new array of the resident side: the source level whose side
// equals each array level's.
void rebuild_streamed_detail(SceneMaterialResources& resources, const vesk_gpu::Device& device) {
  DetailTextures& detail = resources.detail;
  const DetailStreaming& streaming = *detail.streaming;
  const std::uint32_t resident = streaming.resident_side;
  // The handle is cleared first, because create_detail_array returns early while a texture exists.
  detail.texture = {};
  create_detail_array(resources, device, resident, detail.plan->plan.layers);
  const std::uint32_t array_levels = static_cast<std::uint32_t>(std::bit_width(resident));
  for (std::uint32_t layer = 0; layer < streaming.layer_sources.size(); ++layer) {
    const auto& source = streaming.layer_sources[layer];
    const std::optional<std::uint32_t> first = first_resident_level(streaming, layer);
    // Skips layers with no registered source or no resident level; their part of the new array is
    // not written.
    if (!source || !first) continue;
    const std::uint32_t source_levels = static_cast<std::uint32_t>(std::bit_width(source->side));
    const auto mips = build_detail_mips(*source->pixels, source->side);
    const std::uint32_t resident_levels = source_levels > *first ? source_levels - *first : 0;
    // Aligns the chains at their smallest levels. With a 256 array (9 levels) and a 1024 source
    // (11 levels) whose first resident level is 4, 7 levels are resident and m0 is 2, so the
    // 64-texel source level goes to the 64-texel array mip.
    const std::uint32_t m0 = array_levels - std::min(resident_levels, array_levels);
    for (std::uint32_t k = *first; k < source_levels; ++k) {
      const std::uint32_t m = m0 + (k - *first);
      if (m >= array_levels) break;
      write_detail_mip(resources, device, layer, m, std::max<std::uint32_t>(resident >> m, 1), mips[k]);
    }
  }
}

}  // namespace

std::expected<void, RenderError> upload_material_detail(SceneMaterialResources& resources,
                                                        const vesk_gpu::Device& device, AssetLease id,
                                                        const tex::Texture& texture, std::uint32_t layer,
                                                        std::optional<std::uint32_t> previous) {
  const std::optional<std::span<const std::uint8_t>> pixels = texture.rgba8_pixels();
  // A texture without RGBA8 pixels is refused here too, so compressed data cannot enter the detail
  // array.
  if (!pixels || texture.width == 0 || texture.height == 0 || pixels->size() / 4 / texture.width < texture.height) {
    return std::unexpected(backend("upload_material_detail", "texture rgba size mismatch"));
  }
  DetailTextures& detail = resources.detail;
  // The plan supplies the side and layer count, so a missing one is treated as a programming error
  // and stops the program instead of returning an error.
  if (!detail.plan) vesk::fatal("a detail texture was uploaded before the detail array was planned");
  const std::uint32_t side = detail.plan->plan.side;
  // Shared ownership lets the streaming state keep the image as the layer's source for later
  // rebuilds.
  auto image = std::make_shared<const std::vector<std::uint8_t>>(
      resample_detail_image(texture.width, texture.height, *pixels, side));
  if (!detail.streaming) {
    create_detail_array(resources, device, side, detail.plan->plan.layers);
    const auto mips = build_detail_mips(*image, side);
    for (std::uint32_t m = 0; m < mips.size(); ++m) {
      write_detail_mip(resources, device, layer, m, std::max<std::uint32_t>(side >> m, 1), mips[m]);
    }
  } else {
    register_detail_layer(*detail.streaming, layer, DetailLayerSource{.pixels = image, .side = side});
    // With streaming, every upload writes all resident layers again, not just the new one.
    rebuild_streamed_detail(resources, device);
  }
  // The owner list grows on demand, and layers skipped on the way are marked free with -1.
  if (detail.owners.size() <= layer) detail.owners.resize(std::size_t{layer} + 1, -1);
  const std::uint32_t handle = kDetailHandleBase + layer;
  detail.owners[layer] = handle;
  resources.table.set_handle_linear(device, handle, !texture.format.is_srgb());
  resources.texture_handles.insert_or_assign(id, handle);
  // The old handle comes from the caller here, whereas point_id_at reads it from the map. An
  // unchanged handle is not released.
  if (previous && *previous != handle) {
    retarget_texture_handle(resources.table, device, *previous, handle,
                            [&resources](std::uint32_t released) { release_texture_handle(resources, released); });
  }
  return {};
}

bool texture_evictable(AssetLease id, const TextureHolders& holders,
                       std::span<const material::Material* const> live_materials,
                       const std::unordered_set<AssetLease, AssetLeaseHash>& keep) {
  // The flags and the keep set are checked first, so the walk over the materials is made only when
  // they allow eviction.
  if (holders.strongly_held || holders.pending || keep.contains(id)) return false;
  for (const material::Material* m : live_materials) {
    bool named = false;
    // The visitor's result accumulates over all slots of a material, and the loop stops at the
    // first material that names the texture. With no live materials the texture is evictable.
    material::for_each_texture_slot(
        *m, [&](std::string_view, const material::MaterialTexture& t) { named = named || t.texture == id; });
    if (named) return false;
  }
  return true;
}

}  // namespace vesk_render
