#include "framework/gpu_render/image_atlas.h"

#include <algorithm>

namespace vesk_render {

namespace c = vesk_gpu::c;

namespace {

void registered(ImageStores& stores, std::string_view key) {
  stores.placements.erase(std::string(key));
  stores.changed_this_frame.insert(std::string(key));
  ++stores.registry_revision;
}

void upload(const vesk_gpu::Device& device, const ImageTexture& texture, std::uint32_t x, std::uint32_t y,
            std::uint32_t w, std::uint32_t h, std::uint32_t bytes_per_texel, std::span<const std::uint8_t> bytes) {
  device.write_texture_region(texture.texture, x, y, w, h, bytes_per_texel, std::as_bytes(bytes));
}

std::optional<ImagePlacement> place_asset(const vesk_gpu::Device& device, ImageStores& stores,
                                          const TextureAssetView& asset) {
  const std::uint32_t w = std::max(asset.width, 1u), h = std::max(asset.height, 1u);
  const bool supported = !asset.feature || device.has_feature(*asset.feature);
  const bool whole_blocks = asset.block_width > 0 && asset.block_height > 0 && w % asset.block_width == 0 &&
                            h % asset.block_height == 0;
  const std::uint64_t native_bytes =
      whole_blocks ? std::uint64_t{w / asset.block_width} * (h / asset.block_height) * asset.block_bytes : 0;
  if (supported && whole_blocks && asset.first_level.size() == native_bytes) {
    const std::uint32_t index = add_image_texture(device, stores.textures, "ui-atlas-page", w, h, asset.format);
    device.write_texture(stores.textures[index].texture, std::as_bytes(std::span(asset.first_level)),
                         w / asset.block_width * asset.block_bytes, w, h);
    return ImagePlacement{.state = ImagePlacement::State::placed, .texture_index = index, .width = w, .height = h};
  }
  if (!asset.decode) return std::nullopt;
  const auto decoded = asset.decode();
  // A decoder that hands back the wrong amount would make the upload read past its end.
  if (!decoded || decoded->size() != std::size_t{w} * h * 4) return std::nullopt;
  const std::uint32_t index = add_image_texture(device, stores.textures, "ui-atlas-page", w, h);
  upload(device, stores.textures[index], 0, 0, w, h, 4, *decoded);
  return ImagePlacement{.state = ImagePlacement::State::placed, .texture_index = index, .width = w, .height = h};
}

}  // namespace

ImageTexture make_texture(const vesk_gpu::Device& device, vesk_gpu::TextureDescriptor descriptor) {
  vesk_gpu::TextureHandle texture = device.create_texture(descriptor);
  vesk_gpu::TextureViewHandle view = vesk_gpu::create_view(texture);
  return {std::move(texture), std::move(descriptor), std::move(view)};
}

std::uint32_t add_image_texture(const vesk_gpu::Device& device, std::vector<ImageTexture>& textures,
                                std::string_view label, std::uint32_t width, std::uint32_t height,
                                c::WGPUTextureFormat format) {
  vesk_gpu::TextureDescriptor descriptor{.label = std::string(label),
                                         .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                         .width = std::max(width, 1u),
                                         .height = std::max(height, 1u),
                                         .format = format};
  textures.push_back(make_texture(device, std::move(descriptor)));
  return static_cast<std::uint32_t>(textures.size() - 1);
}

std::optional<ImageSlot> place_image(const vesk_gpu::Device& device, std::vector<ImagePage>& pages,
                                     std::vector<ImageTexture>& textures, std::uint32_t w, std::uint32_t h) {
  if (w > kMaxSharedImageSide || h > kMaxSharedImageSide) {
    return ImageSlot{add_image_texture(device, textures, "ui-image", w, h), 0, 0};
  }
  for (ImagePage& page : pages) {
    if (auto cell = page.packer.allocate(w, h)) return ImageSlot{page.texture_index, cell->x, cell->y};
  }
  ImagePage page;
  page.texture_index = add_image_texture(device, textures, "ui-images", kImagePageSide, kImagePageSide);
  const auto cell = page.packer.allocate(w, h);
  pages.push_back(std::move(page));
  if (!cell) return std::nullopt;  // only a 0-sided image: it has no texels to place
  return ImageSlot{pages.back().texture_index, cell->x, cell->y};
}

void register_raster(ImageStores& stores, std::string_view key, RasterImage image) {
  stores.rasters.insert_or_assign(std::string(key), std::move(image));
  registered(stores, key);
}

void register_asset(ImageStores& stores, std::string_view key, TextureAssetView asset) {
  stores.assets.insert_or_assign(std::string(key), std::move(asset));
  registered(stores, key);
}

void register_sub_image(ImageStores& stores, std::string_view key, SubImage sub) {
  stores.sub_images.insert_or_assign(std::string(key), std::move(sub));
  registered(stores, key);
}

void set_display_size(ImageStores& stores, std::string_view key, float w, float h) {
  const auto found = stores.display_sizes.find(std::string(key));
  if (found != stores.display_sizes.end() && found->second == std::pair{w, h}) return;
  stores.display_sizes.insert_or_assign(std::string(key), std::pair{w, h});
  registered(stores, key);
}

void remove_image(ImageStores& stores, std::string_view key) {
  const std::string name(key);
  const bool had = stores.rasters.erase(name) + stores.assets.erase(name) + stores.sub_images.erase(name) +
                       stores.display_sizes.erase(name) + stores.placements.erase(name) >
                   0;
  if (had) registered(stores, key);
}

ImagePlacement resolve_image(const vesk_gpu::Device& device, ImageStores& stores, std::string_view key) {
  const std::string name(key);
  if (const auto cached = stores.placements.find(name); cached != stores.placements.end()) return cached->second;
  std::optional<ImagePlacement> placed;
  if (const auto sub = stores.sub_images.find(name); sub != stores.sub_images.end()) {
    const SubImage region = sub->second;
    // A chain of sub-images that leads back to itself has no texels; the guard entry makes the
    // inner look-up see a missing parent instead of recursing forever.
    stores.placements[name] = ImagePlacement{};
    const ImagePlacement parent = resolve_image(device, stores, region.parent);
    stores.placements.erase(name);
    if (parent.state == ImagePlacement::State::missing) return {};
    placed = ImagePlacement{.state = ImagePlacement::State::placed,
                            .texture_index = parent.texture_index,
                            .origin_x = parent.origin_x + region.x,
                            .origin_y = parent.origin_y + region.y,
                            .width = region.w,
                            .height = region.h};
  } else if (const auto asset = stores.assets.find(name); asset != stores.assets.end()) {
    placed = place_asset(device, stores, asset->second);
  } else if (const auto raster = stores.rasters.find(name); raster != stores.rasters.end()) {
    const RasterImage& image = raster->second;
    if (const auto slot = place_image(device, stores.pages, stores.textures, image.width, image.height)) {
      upload(device, stores.textures[slot->texture_index], slot->x, slot->y, image.width, image.height, 4, image.rgba);
      placed = ImagePlacement{.texture_index = slot->texture_index,
                              .origin_x = slot->x,
                              .origin_y = slot->y,
                              .width = image.width,
                              .height = image.height};
      if (const auto size = stores.display_sizes.find(name); size != stores.display_sizes.end()) {
        placed->state = ImagePlacement::State::placed_with_display_size;
        placed->display_w = size->second.first;
        placed->display_h = size->second.second;
      } else {
        placed->state = ImagePlacement::State::placed;
      }
    }
  }
  if (!placed) return {};
  stores.placements.insert_or_assign(name, *placed);
  return *placed;
}

bool RendererImageSink::has_image(std::string_view name) const {
  const std::string key(name);
  return stores_.rasters.contains(key) || stores_.assets.contains(key) || stores_.sub_images.contains(key);
}

std::expected<void, std::string> RendererImageSink::insert_image(std::string_view name,
                                                                 const vesk_assets::texture::Texture& texture) {
  // Other formats are decoded to RGBA8 here for now; uploading them in their own format comes
  // with the registry's texture path.
  auto rgba = vesk_paint::texture_rgba8_copy(texture);
  if (!rgba) return std::unexpected(std::move(rgba.error()));
  const std::uint32_t width = std::max(texture.width, 1u);
  const std::uint32_t height = std::max(texture.height, 1u);
  if (auto checked = vesk_paint::check_rgba_bytes(width, height, rgba->size()); !checked) return checked;
  register_raster(stores_, name, {width, height, std::move(*rgba)});
  return {};
}

std::expected<void, std::string> RendererImageSink::insert_atlas_region(std::string_view name, std::string_view page,
                                                                        std::uint32_t x, std::uint32_t y,
                                                                        std::uint32_t w, std::uint32_t h) {
  register_sub_image(stores_, name, {std::string(page), x, y, std::max(w, 1u), std::max(h, 1u)});
  return {};
}

void RendererImageSink::set_display_size(std::string_view name, float w, float h) {
  vesk_render::set_display_size(stores_, name, w, h);
}

}  // namespace vesk_render
