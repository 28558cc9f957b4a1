#pragma once
// The UI renderer's image stores: what the host registers through the paint-image sink (raster
// images, texture assets, sub-images and display sizes) and where each registered image lives on
// the GPU. Images up to 1024 texels a side share 2048 x 2048 atlas pages that are never emptied;
// larger ones get a texture of their own.
//
// Texture assets arrive through `TextureAssetView`, a small view of the asset system's record:
// the GPU format, the size, the first level's bytes and a decoder to RGBA8 for devices that lack
// the format. Display sizes are registered with `set_display_size`, the same call that fills the
// software canvas's display-size map, so both painters place an image alike.
#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/shelf_packer.h"
#include "framework/gpu_render/ui_instance.h"
#include "framework/paint/software/paint_image_sink.h"

namespace vesk_render {

inline constexpr std::uint32_t kImagePageSide = 2048;
inline constexpr std::uint32_t kMaxSharedImageSide = 1024;

struct ImageTexture {
  vesk_gpu::TextureHandle texture;
  vesk_gpu::TextureDescriptor descriptor;
  vesk_gpu::TextureViewHandle view;
};

struct ImagePage {
  std::uint32_t texture_index = 0;
  ShelfPacker packer{{}, kImagePageSide, kImagePageSide, 0};
};

struct ImageSlot {
  std::uint32_t texture_index = 0;
  std::uint32_t x = 0, y = 0;
  bool operator==(const ImageSlot&) const = default;
};

// A texture with its view, keeping what it was made as.
ImageTexture make_texture(const vesk_gpu::Device& device, vesk_gpu::TextureDescriptor descriptor);

// Appends a 2D RGBA8 texture (copy-destination, texture-binding) of at least 1 x 1 and gives its index.
std::uint32_t add_image_texture(const vesk_gpu::Device& device, std::vector<ImageTexture>& textures,
                                std::string_view label, std::uint32_t width, std::uint32_t height,
                                vesk_gpu::c::WGPUTextureFormat format = vesk_gpu::c::WGPUTextureFormat::RGBA8Unorm);

// Where an image of w x h goes: its own "ui-image" texture above 1024 on either side, else the
// first "ui-images" page with room, else a new page.
std::optional<ImageSlot> place_image(const vesk_gpu::Device& device, std::vector<ImagePage>& pages,
                                     std::vector<ImageTexture>& textures, std::uint32_t w, std::uint32_t h);

struct TextureAssetView {
  vesk_gpu::c::WGPUTextureFormat format = vesk_gpu::c::WGPUTextureFormat::RGBA8Unorm;
  std::optional<vesk_gpu::c::WGPUFeatureName> feature = {};  // the device feature the format needs
  std::uint32_t block_width = 1, block_height = 1, block_bytes = 4;
  std::uint32_t width = 1, height = 1;
  std::vector<std::uint8_t> first_level = {};
  // The first level as RGBA8 rows, or why there is no software decoder for the format.
  std::function<std::expected<std::vector<std::uint8_t>, std::string>()> decode = {};
};

struct RasterImage {
  std::uint32_t width = 1, height = 1;
  std::vector<std::uint8_t> rgba;
  // Set when these texels are the image scaled down to fit the device's textures: its own size,
  // which it is still drawn at.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> source_size = {};
};

struct SubImage {
  std::string parent;
  std::uint32_t x = 0, y = 0, w = 0, h = 0;
};

struct ImageStores {
  std::vector<ImageTexture> textures;  // atlas pages, standalone images, texture assets, scene images
  std::vector<ImagePage> pages;
  std::unordered_map<std::string, ImagePlacement> placements;
  std::unordered_map<std::string, SubImage> sub_images;
  std::unordered_map<std::string, TextureAssetView> assets;
  std::unordered_map<std::string, RasterImage> rasters;
  std::unordered_map<std::string, std::pair<float, float>> display_sizes;
  // Advanced by every registration and removal: what later stages compare to see a change.
  std::uint64_t registry_revision = 0;
  std::set<std::string> changed_this_frame;
  // Bumped whenever a texture that bind groups name is replaced.
  std::uint64_t texture_generation = 0;
  // Images published straight into a texture slot of their own (scene images): the slot by key,
  // and the slots released for reuse, the last released taken first.
  std::unordered_map<std::string, std::uint32_t> slot_by_key;
  std::vector<std::uint32_t> free_slots;
  // Images larger than the device's textures, being decoded and scaled down to fit off the render
  // thread; the fitted raster replaces the entry once its job is done. A job that found nothing to
  // fit (a decoder failure) leaves its key unfittable until the key is registered again.
  std::unordered_map<std::string, std::future<std::optional<RasterImage>>> fitting;
  std::set<std::string> unfittable;
};

// Whether an image is still being scaled down to fit: the frames that draw it are not final yet.
bool image_fits_pending(const ImageStores& stores);
// Moves the rasters of finished fitting jobs into the stores, as registrations (so the frames that
// show them redraw them); called at the start of a frame, and by resolution for its own key.
void collect_fitted_images(ImageStores& stores);

// A texture other than RGBA8 as it is uploaded in its own format: level 0, first layer, with the
// feature its format needs; none for a format the device API has no code for. The view shares the
// texture, and its decode is the software block decoder's over it.
std::optional<TextureAssetView> texture_asset_view_of(std::shared_ptr<const vesk_assets::texture::Texture> texture);
// The same over a copy of the texture.
std::optional<TextureAssetView> texture_asset_view_of(const vesk_assets::texture::Texture& texture);

// Registration: each stores the entry, drops the key's placement and advances the revision.
void register_raster(ImageStores& stores, std::string_view key, RasterImage image);
void register_asset(ImageStores& stores, std::string_view key, TextureAssetView asset);
void register_sub_image(ImageStores& stores, std::string_view key, SubImage sub);
void set_display_size(ImageStores& stores, std::string_view key, float w, float h);
void remove_image(ImageStores& stores, std::string_view key);

// The key's placement, made resident on first use; missing placements are not cached. An image
// larger than the device's textures is missing until a worker has scaled it down to fit; it is
// then placed over its own size (or its display size), as the software canvas draws it.
ImagePlacement resolve_image(const vesk_gpu::Device& device, ImageStores& stores, std::string_view key);

// The paint-image sink over the renderer's stores, the interface the software canvas implements.
class RendererImageSink final : public vesk_paint::PaintImageSink {
 public:
  explicit RendererImageSink(ImageStores& stores) : stores_(stores) {}
  bool has_image(std::string_view name) const override;
  std::expected<void, std::string> insert_image(std::string_view name,
                                                const vesk_assets::texture::Texture& texture) override;
  // Stored as given: a parent that is not registered makes the region missing when it is resolved.
  std::expected<void, std::string> insert_atlas_region(std::string_view name, std::string_view page, std::uint32_t x,
                                                       std::uint32_t y, std::uint32_t w, std::uint32_t h) override;
  void set_display_size(std::string_view name, float w, float h) override;

 private:
  ImageStores& stores_;
};

}  // namespace vesk_render
