/*
 * Keeps named images and turns a name into a place in a GPU texture the first time it is asked
 * for. Registering stores texels, a block-compressed asset or a region of another image and drops
 * the cached placement; resolve_image then uploads and caches the result. Small rasters share
 * packed pages, while assets and large rasters get a texture of their own. An image larger than
 * the device allows goes to a detached worker, counts as missing meanwhile, and returns as a
 * scaled raster through collect_fitted_images. The ImageStores passed to these functions hold all
 * shared state, and workers never touch them.
 */
#include "framework/gpu_render/image_atlas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>

#include "framework/assets/texture/blocks.h"
#include "framework/base/thread.h"
#include "framework/gpu/texture_format.h"
#include "framework/gpu_render/image_fit.h"

namespace vesk_render {

namespace c = vesk_gpu::c;

namespace {

// Erasing the placement makes the next resolve_image work from the new source. The revision moves
// on every call, even when the key is already in the changed set.
void registered(ImageStores& stores, std::string_view key) {
  stores.placements.erase(std::string(key));
  stores.changed_this_frame.insert(std::string(key));
  ++stores.registry_revision;
}

// A key registered anew no longer wants the texels a worker may still be fitting for it.
void forget_fit(ImageStores& stores, std::string_view key) {
  const std::string name(key);
  stores.fitting.erase(name);
  stores.unfittable.erase(name);
}

// The longest side the device takes for a 2D texture; none when its limits cannot be read.
std::optional<std::uint32_t> texture_side_limit(const vesk_gpu::Device& device) {
  // An unreadable limit makes over_limit answer false, so the image is uploaded at its own size.
  // The floor of 1 keeps scale_to_fit from being given a side of 0.
  const auto limits = device.limits();
  if (!limits) return std::nullopt;
  return std::max(limits->max_texture_dimension_2d, 1u);
}

// With a limit of 8192, 10000×100 is over and 8192×8192 is not. Sides of 0 count as 1, as they do
// when the texture is created.
bool over_limit(std::uint32_t w, std::uint32_t h, std::optional<std::uint32_t> limit) {
  return limit && (std::max(w, 1u) > *limit || std::max(h, 1u) > *limit);
}

// Hands the image's texels to a worker that scales them down to fit; the image is missing until
// the job's raster has been collected. The worker owns everything it reads and reports through a
// promise, so forgetting the job (a new registration, a removal, the stores going away) never waits
// for a fit of a large image to finish, as a future of std::async would on its destruction.
void start_fit(ImageStores& stores, const std::string& name, std::uint32_t limit,
               std::move_only_function<std::optional<RasterImage>()> texels) {
  // Shared because both the worker and the path for a failed thread start must be able to fulfil
  // it.
  auto result = std::make_shared<std::promise<std::optional<RasterImage>>>();
  // The future is stored under the name first, so the key is known as fitting whichever way the
  // job ends. An older job under the same name loses its future here, and its result is never
  // read.
  stores.fitting.insert_or_assign(name, result->get_future());
  // A move-only function would make the worker's closure move-only as well; behind a shared_ptr
  // the closure stays copyable.
  auto job = std::make_shared<std::move_only_function<std::optional<RasterImage>()>>(std::move(texels));
  auto worker = vesk::spawn_named("vesk-image-fit", [result, job, limit] {
    std::optional<RasterImage> image;
    // An exception that left the thread function would terminate the program, so failures become
    // an empty result.
    try {
      image = (*job)();
      if (image) image = scale_to_fit(*std::move(image), limit);
    } catch (...) {
      image.reset();  // out of memory for the texels: the image cannot be fitted
    }
    // Set on success and failure alike; otherwise the future would never turn ready and the key
    // would stay in fitting.
    result->set_value(std::move(image));
  });
  // Without a thread the image cannot be fitted: it stays missing, as a failed decode leaves it.
  if (!worker) {
    result->set_value(std::nullopt);
    return;
  }
  // Detached because nobody joins it: the result arrives through the future, and the closure owns
  // its data.
  worker->detach();
}

// The factors by which the texels of `key`'s root image were scaled to fit (1 when they were not),
// following sub-images to the image they cut from.
std::pair<double, double> fit_ratio(const ImageStores& stores, std::string_view key) {
  std::string name(key);
  // A chain without a loop has at most as many steps as there are sub-images, so this bound ends
  // the walk when parents form a cycle, and the ratio is then 1.
  for (std::size_t hops = 0; hops <= stores.sub_images.size(); ++hops) {
    if (const auto sub = stores.sub_images.find(name); sub != stores.sub_images.end()) {
      name = sub->second.parent;
      continue;
    }
    const auto raster = stores.rasters.find(name);
    // A raster without a source size was not scaled. One scaled from 8000×4000 to 4096×2048 gives
    // 0.512 on both axes.
    if (raster == stores.rasters.end() || !raster->second.source_size) break;
    const auto [sw, sh] = *raster->second.source_size;
    return {static_cast<double>(raster->second.width) / std::max(sw, 1u),
            static_cast<double>(raster->second.height) / std::max(sh, 1u)};
  }
  return {1.0, 1.0};
}

void write_image_region(const vesk_gpu::Device& device, const ImageTexture& texture, std::uint32_t x, std::uint32_t y,
                        std::uint32_t w, std::uint32_t h, std::uint32_t bytes_per_texel,
                        std::span<const std::uint8_t> bytes) {
  device.write_texture_region(texture.texture, x, y, w, h, bytes_per_texel, std::as_bytes(bytes));
}

// Uploads the first level in its native format when the device and the data allow it, otherwise as
// decoded RGBA8. An empty result means that neither way worked, and the image stays missing.
std::optional<ImagePlacement> place_asset(const vesk_gpu::Device& device, ImageStores& stores,
                                          const TextureAssetView& asset) {
  const std::uint32_t w = std::max(asset.width, 1u), h = std::max(asset.height, 1u);
  const bool supported = !asset.feature || device.has_feature(*asset.feature);
  // Block-compressed textures need sides that are whole blocks: with 4×4 blocks 256×128 passes,
  // while 250×128 leaves a remainder of 2 and is decoded. The tests for zero guard the divisions.
  const bool whole_blocks = asset.block_width > 0 && asset.block_height > 0 && w % asset.block_width == 0 &&
                            h % asset.block_height == 0;
  // For 256×128 in 4×4 blocks of 8 bytes this is 64 * 32 * 8 = 16384. The sum is done in 64 bits,
  // and data of any other length is not uploaded natively, since the copy would not match the
  // texture.
  const std::uint64_t native_bytes =
      whole_blocks ? std::uint64_t{w / asset.block_width} * (h / asset.block_height) * asset.block_bytes : 0;
  if (supported && whole_blocks && asset.first_level.size() == native_bytes) {
    const std::uint32_t index = add_image_texture(device, stores.textures, "ui-atlas-page", w, h, asset.format);
    // The row pitch counts blocks rather than texels: in the same example 64 * 8 = 512 bytes.
    device.write_texture(stores.textures[index].texture, std::as_bytes(std::span(asset.first_level)),
                         w / asset.block_width * asset.block_bytes, w, h);
    return ImagePlacement{.state = ImagePlacement::State::placed, .texture_index = index, .width = w, .height = h};
  }
  if (!asset.decode) return std::nullopt;
  const auto decoded = asset.decode();
  // A decoder that hands back the wrong amount would make the upload read past its end.
  if (!decoded || decoded->size() != std::size_t{w} * h * 4) return std::nullopt;
  const std::uint32_t index = add_image_texture(device, stores.textures, "ui-atlas-page", w, h);
  write_image_region(device, stores.textures[index], 0, 0, w, h, 4, *decoded);
  return ImagePlacement{.state = ImagePlacement::State::placed, .texture_index = index, .width = w, .height = h};
}

}  // namespace

// The view is made before the handle is moved into the result, and the descriptor is kept so that
// later code can read the texture's size and format.
ImageTexture make_texture(const vesk_gpu::Device& device, vesk_gpu::TextureDescriptor descriptor) {
  vesk_gpu::TextureHandle texture = device.create_texture(descriptor);
  vesk_gpu::TextureViewHandle view = vesk_gpu::create_view(texture);
  return {std::move(texture), std::move(descriptor), std::move(view)};
}

// Returns an index rather than a reference because the vector may reallocate as textures are
// added. Placements store this index, so entries must not be reordered or removed while placements
// refer to them.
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

// Finds room for w×h texels without uploading them; the caller writes the texels at the returned
// slot.
std::optional<ImageSlot> place_image(const vesk_gpu::Device& device, std::vector<ImagePage>& pages,
                                     std::vector<ImageTexture>& textures, std::uint32_t w, std::uint32_t h) {
  // A large image gets a texture to itself at origin 0,0, so it does not use up a shared page.
  if (w > kMaxSharedImageSide || h > kMaxSharedImageSide) {
    return ImageSlot{add_image_texture(device, textures, "ui-image", w, h), 0, 0};
  }
  // The first page with room wins, and a new one is opened when none has any.
  for (ImagePage& page : pages) {
    if (auto cell = page.packer.allocate(w, h)) return ImageSlot{page.texture_index, cell->x, cell->y};
  }
  ImagePage page;
  page.texture_index = add_image_texture(device, textures, "ui-images", kImagePageSide, kImagePageSide);
  const auto cell = page.packer.allocate(w, h);
  pages.push_back(std::move(page));
  if (!cell) return std::nullopt;  // only a 0-sided image: it has no texels to place
  // The local page has been moved from, so its index is read back from the vector.
  return ImageSlot{pages.back().texture_index, cell->x, cell->y};
}

// The pending fit is forgotten first; otherwise the result for the old texels would later replace
// this image. An asset or sub-image under the same key stays, and resolve_image looks at those
// before rasters, so a caller changing the kind has to remove the old entry, as insert_image does
// with assets.
void register_raster(ImageStores& stores, std::string_view key, RasterImage image) {
  forget_fit(stores, key);
  stores.rasters.insert_or_assign(std::string(key), std::move(image));
  registered(stores, key);
}

void register_asset(ImageStores& stores, std::string_view key, TextureAssetView asset) {
  forget_fit(stores, key);
  stores.assets.insert_or_assign(std::string(key), std::move(asset));
  registered(stores, key);
}

// The parent is held by name and looked up when the region is resolved, so it may be registered
// later than its regions.
void register_sub_image(ImageStores& stores, std::string_view key, SubImage sub) {
  forget_fit(stores, key);
  stores.sub_images.insert_or_assign(std::string(key), std::move(sub));
  registered(stores, key);
}

void set_display_size(ImageStores& stores, std::string_view key, float w, float h) {
  const auto found = stores.display_sizes.find(std::string(key));
  // An unchanged size returns early, so a caller may repeat it every frame without dropping the
  // placement or moving the revision.
  if (found != stores.display_sizes.end() && found->second == std::pair{w, h}) return;
  stores.display_sizes.insert_or_assign(std::string(key), std::pair{w, h});
  registered(stores, key);
}

void remove_image(ImageStores& stores, std::string_view key) {
  const std::string name(key);
  // The counts are added rather than joined with ||, which would stop at the first hit and leave
  // the key in the remaining stores. Removing an unknown key changes nothing, not even the
  // revision.
  const bool had = stores.rasters.erase(name) + stores.assets.erase(name) + stores.sub_images.erase(name) +
                       stores.display_sizes.erase(name) + stores.placements.erase(name) +
                       stores.fitting.erase(name) + stores.unfittable.erase(name) >
                   0;
  if (had) registered(stores, key);
}

// Stays true for a finished job until collect_fitted_images has taken its result.
bool image_fits_pending(const ImageStores& stores) { return !stores.fitting.empty(); }

void collect_fitted_images(ImageStores& stores) {
  // Ready keys are gathered first because erasing from the map inside the loop over it would
  // invalidate the iterator.
  std::vector<std::string> done;
  for (auto& [key, job] : stores.fitting) {
    // A wait of zero seconds asks for the state without blocking, so unfinished jobs are left for
    // a later call.
    if (job.wait_for(std::chrono::seconds(0)) == std::future_status::ready) done.push_back(key);
  }
  for (const std::string& key : done) {
    const auto found = stores.fitting.find(key);
    // The future is ready, so get returns at once; it can be called a single time, and the entry
    // is erased right after.
    std::optional<RasterImage> fitted = found->second.get();
    stores.fitting.erase(found);
    if (!fitted) {
      // Remembered so that resolve_image answers missing without starting another fit, until the
      // key is registered anew or removed.
      stores.unfittable.insert(key);
      continue;
    }
    stores.assets.erase(key);
    // The scaled raster takes over the key, and the next resolve_image uploads it like any other
    // raster. The registration moves the revision, which shows that an image once missing may now
    // be found.
    stores.rasters.insert_or_assign(key, *std::move(fitted));
    registered(stores, key);
  }
}

// Tries the cached placement, then a fit in progress, then the sources in the order sub-image,
// asset, raster. A default ImagePlacement means missing. Resolving may upload texels, start a
// worker or recurse into a parent, so it is cheap only once a placement is cached.
ImagePlacement resolve_image(const vesk_gpu::Device& device, ImageStores& stores, std::string_view key) {
  const std::string name(key);
  if (const auto cached = stores.placements.find(name); cached != stores.placements.end()) return cached->second;
  if (stores.fitting.contains(name)) collect_fitted_images(stores);
  if (stores.fitting.contains(name) || stores.unfittable.contains(name)) return {};
  std::optional<ImagePlacement> placed;
  if (const auto sub = stores.sub_images.find(name); sub != stores.sub_images.end()) {
    const SubImage region = sub->second;
    // A chain of sub-images that leads back to itself has no texels; the guard entry makes the
    // inner look-up see a missing parent instead of recursing forever.
    stores.placements[name] = ImagePlacement{};
    const ImagePlacement parent = resolve_image(device, stores, region.parent);
    // The guard goes before the parent is judged, so a region whose parent is still missing is not
    // cached as missing and is tried again next time.
    stores.placements.erase(name);
    if (parent.state == ImagePlacement::State::missing) return {};
    // Offsets add up along the chain: a region at 8,16 of a parent placed at 100,40 starts at
    // 108,56 of the same texture. No texels are copied.
    placed = ImagePlacement{.state = ImagePlacement::State::placed,
                            .texture_index = parent.texture_index,
                            .origin_x = parent.origin_x + region.x,
                            .origin_y = parent.origin_y + region.y,
                            .width = region.w,
                            .height = region.h};
    // A region of a fitted image covers the scaled texels and is still drawn at its own size.
    if (const auto [rx, ry] = fit_ratio(stores, region.parent); rx != 1.0 || ry != 1.0) {
      // Starts round down and lengths round to nearest: at a ratio of 0.5, x = 101 and w = 33 give
      // 50 and 17.
      const auto start = [](std::uint32_t v, double r) { return static_cast<std::uint32_t>(std::floor(v * r)); };
      const auto length = [](std::uint32_t v, double r, std::uint32_t room) {
        return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::lround(v * r)), 1, room);
      };
      // Holding the start to the last texel leaves a room of at least 1 for the length, which
      // std::clamp needs, as its lower bound must not exceed the upper.
      const std::uint32_t x = std::min(start(region.x, rx), parent.width - 1);
      const std::uint32_t y = std::min(start(region.y, ry), parent.height - 1);
      placed->origin_x = parent.origin_x + x;
      placed->origin_y = parent.origin_y + y;
      placed->width = length(region.w, rx, parent.width - x);
      placed->height = length(region.h, ry, parent.height - y);
      placed->state = ImagePlacement::State::placed_with_display_size;
      placed->display_w = static_cast<float>(region.w);
      placed->display_h = static_cast<float>(region.h);
    }
  } else if (const auto asset = stores.assets.find(name); asset != stores.assets.end()) {
    const std::optional<std::uint32_t> limit = texture_side_limit(device);
    if (over_limit(asset->second.width, asset->second.height, limit)) {
      // The view is moved into the job before its map entry is erased, and decoding happens on the
      // worker. From then on the key lives in fitting, which the early checks above and has_image
      // look at.
      auto texels = [view = std::move(asset->second)]() -> std::optional<RasterImage> {
        const std::uint32_t w = std::max(view.width, 1u), h = std::max(view.height, 1u);
        if (!view.decode) return std::nullopt;
        auto decoded = view.decode();
        // A wrong byte count is refused here as well, since scaling would trust the sides and read
        // past the end.
        if (!decoded || decoded->size() != std::size_t{w} * h * 4) return std::nullopt;
        return RasterImage{w, h, *std::move(decoded)};
      };
      stores.assets.erase(asset);
      start_fit(stores, name, *limit, std::move(texels));
      return {};
    }
    placed = place_asset(device, stores, asset->second);
  } else if (const auto raster = stores.rasters.find(name); raster != stores.rasters.end()) {
    const std::optional<std::uint32_t> limit = texture_side_limit(device);
    if (over_limit(raster->second.width, raster->second.height, limit)) {
      // Mutable so that the captured raster can be moved out; the job runs once, so the texels
      // need no copy.
      auto texels = [image = std::move(raster->second)]() mutable -> std::optional<RasterImage> {
        return std::move(image);
      };
      stores.rasters.erase(raster);
      start_fit(stores, name, *limit, std::move(texels));
      return {};
    }
    // The raster stays in its store after the upload: fit_ratio reads its source size, and a
    // dropped placement is rebuilt from its texels.
    const RasterImage& image = raster->second;
    if (const auto slot = place_image(device, stores.pages, stores.textures, image.width, image.height)) {
      write_image_region(device, stores.textures[slot->texture_index], slot->x, slot->y, image.width, image.height, 4,
                         image.rgba);
      placed = ImagePlacement{.texture_index = slot->texture_index,
                              .origin_x = slot->x,
                              .origin_y = slot->y,
                              .width = image.width,
                              .height = image.height};
      // A size set by the caller wins over the size before fitting, and that wins over the texel
      // size. An image fitted from 8000×4000 to 4096×2048 is thus still drawn at 8000×4000 unless
      // set_display_size says otherwise.
      if (const auto size = stores.display_sizes.find(name); size != stores.display_sizes.end()) {
        placed->state = ImagePlacement::State::placed_with_display_size;
        placed->display_w = size->second.first;
        placed->display_h = size->second.second;
      } else if (image.source_size) {
        placed->state = ImagePlacement::State::placed_with_display_size;
        placed->display_w = static_cast<float>(image.source_size->first);
        placed->display_h = static_cast<float>(image.source_size->second);
      } else {
        placed->state = ImagePlacement::State::placed;
      }
    }
  }
  // A failure is not cached, so a later call tries again.
  if (!placed) return {};
  stores.placements.insert_or_assign(name, *placed);
  return *placed;
}

namespace {

// An empty result makes texture_asset_view_of refuse the texture; that covers HDR ASTC and each
// kind not listed.
std::optional<vesk_gpu::TextureFormat> gpu_format_of(const vesk_assets::texture::TextureFormat& format) {
  using Kind = vesk_assets::texture::TextureFormat::Kind;
  using vesk_gpu::FormatKind;
  switch (format.kind) {
    case Kind::R8Unorm: return vesk_gpu::TextureFormat{FormatKind::r8_unorm};
    case Kind::Rg8Unorm: return vesk_gpu::TextureFormat{FormatKind::rg8_unorm};
    case Kind::Rgba8Unorm: return vesk_gpu::TextureFormat{FormatKind::rgba8_unorm};
    case Kind::Rgba8UnormSrgb: return vesk_gpu::TextureFormat{FormatKind::rgba8_unorm_srgb};
    case Kind::Rgba16Float: return vesk_gpu::TextureFormat{FormatKind::rgba16_float};
    case Kind::Rgba32Float: return vesk_gpu::TextureFormat{FormatKind::rgba32_float};
    case Kind::Bc1RgbaUnorm: return vesk_gpu::TextureFormat{FormatKind::bc1_rgba_unorm};
    case Kind::Bc1RgbaUnormSrgb: return vesk_gpu::TextureFormat{FormatKind::bc1_rgba_unorm_srgb};
    case Kind::Bc3RgbaUnorm: return vesk_gpu::TextureFormat{FormatKind::bc3_rgba_unorm};
    case Kind::Bc3RgbaUnormSrgb: return vesk_gpu::TextureFormat{FormatKind::bc3_rgba_unorm_srgb};
    case Kind::Bc7RgbaUnorm: return vesk_gpu::TextureFormat{FormatKind::bc7_rgba_unorm};
    case Kind::Bc7RgbaUnormSrgb: return vesk_gpu::TextureFormat{FormatKind::bc7_rgba_unorm_srgb};
    case Kind::Etc2Rgb8Unorm: return vesk_gpu::TextureFormat{FormatKind::etc2_rgb8_unorm};
    case Kind::Etc2Rgb8UnormSrgb: return vesk_gpu::TextureFormat{FormatKind::etc2_rgb8_unorm_srgb};
    case Kind::Etc2Rgba8Unorm: return vesk_gpu::TextureFormat{FormatKind::etc2_rgba8_unorm};
    case Kind::Etc2Rgba8UnormSrgb: return vesk_gpu::TextureFormat{FormatKind::etc2_rgba8_unorm_srgb};
    case Kind::Astc:
      if (format.channel == vesk_assets::texture::AstcChannel::Hdr) return std::nullopt;
      // Both enumerations list the blocks in the same order.
      return vesk_gpu::TextureFormat::astc_format(static_cast<vesk_gpu::AstcBlock>(format.block),
                                                  format.channel == vesk_assets::texture::AstcChannel::UnormSrgb
                                                      ? vesk_gpu::AstcChannel::unorm_srgb
                                                      : vesk_gpu::AstcChannel::unorm);
    default: return std::nullopt;
  }
}

// An uncompressed format has no family and so needs no feature, which place_asset reads as
// supported. Every family other than Bc and Etc2 is answered with the ASTC feature.
std::optional<vesk_gpu::c::WGPUFeatureName> feature_of(const vesk_assets::texture::TextureFormat& format) {
  const auto family = format.family();
  if (!family) return std::nullopt;
  switch (*family) {
    case vesk_assets::texture::CompressionFamily::Bc: return vesk_gpu::c::WGPUFeatureName::TextureCompressionBC;
    case vesk_assets::texture::CompressionFamily::Etc2: return vesk_gpu::c::WGPUFeatureName::TextureCompressionETC2;
    default: return vesk_gpu::c::WGPUFeatureName::TextureCompressionASTC;
  }
}

}  // namespace

std::optional<TextureAssetView> texture_asset_view_of(std::shared_ptr<const vesk_assets::texture::Texture> shared) {
  if (!shared) return std::nullopt;
  const vesk_assets::texture::Texture& texture = *shared;
  const auto format = gpu_format_of(texture.format);
  const auto code = format ? vesk_gpu::to_c(*format) : std::nullopt;
  // Refuses what cannot be uploaded as one 2D image: a format without a GPU counterpart, no
  // levels, or a dimension other than D2.
  if (!code || texture.levels.empty() || texture.dimension != vesk_assets::texture::TextureDimension::D2) {
    return std::nullopt;
  }
  const auto [block_width, block_height] = texture.format.block_dimensions();
  const std::uint64_t first_image = vesk_assets::texture::Texture::level_size(texture.format, texture.width,
                                                                             texture.height);
  // Copies the first image's bytes at most, and fewer when the level is shorter. Short data then
  // fails the length test in place_asset and goes through the decoder.
  std::vector<std::uint8_t> first_level(texture.levels.front().begin(),
                                        texture.levels.front().begin() +
                                            static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(
                                                first_image, texture.levels.front().size())));
  // Capturing the shared_ptr keeps the whole texture alive until the decoder is dropped, since it
  // may run much later or on the fitting worker.
  auto decode = [shared]() -> std::expected<std::vector<std::uint8_t>, std::string> {
    auto decoded = vesk_assets::texture::decode_texture_blocks(*shared);
    if (!decoded) return std::unexpected(decoded.error().text());
    return std::move(decoded->levels.front());
  };
  return TextureAssetView{*code,
                          feature_of(texture.format),
                          block_width,
                          block_height,
                          texture.format.block_bytes(),
                          std::max(texture.width, 1u),
                          std::max(texture.height, 1u),
                          std::move(first_level),
                          std::move(decode)};
}

// Copies the texture because the decoder may outlive the caller's reference.
std::optional<TextureAssetView> texture_asset_view_of(const vesk_assets::texture::Texture& texture) {
  return texture_asset_view_of(std::make_shared<const vesk_assets::texture::Texture>(texture));
}

// Images being fitted or found unfittable still count as present although they resolve as missing.
// A display size alone does not.
bool RendererImageSink::has_image(std::string_view name) const {
  const std::string key(name);
  return stores_.rasters.contains(key) || stores_.assets.contains(key) || stores_.sub_images.contains(key) ||
         stores_.fitting.contains(key) || stores_.unfittable.contains(key);
}

std::expected<void, std::string> RendererImageSink::insert_image(std::string_view name,
                                                                 const vesk_assets::texture::Texture& texture) {
  const std::string key(name);
  // Textures with RGBA8 pixels become rasters, which can share a page with other small images.
  if (texture.rgba8_pixels()) {
    const std::uint32_t width = std::max(texture.width, 1u);
    const std::uint32_t height = std::max(texture.height, 1u);
    auto rgba = vesk_paint::texture_rgba8_copy(texture);
    if (!rgba) return std::unexpected(std::move(rgba.error()));
    if (auto checked = vesk_paint::check_rgba_bytes(width, height, rgba->size()); !checked) return checked;
    // Erased after both checks, so a failed insert leaves the earlier image in place. The asset
    // has to go because resolve_image would pick it before the new raster.
    stores_.assets.erase(key);
    register_raster(stores_, name, {width, height, std::move(*rgba)});
    return {};
  }
  // Any other texture is uploaded in its own format, decoded only where the device lacks it.
  auto asset = texture_asset_view_of(texture);
  if (!asset) {
    // The copy is attempted for its error text; if it succeeds, the generic message is returned
    // instead.
    auto rgba = vesk_paint::texture_rgba8_copy(texture);
    return std::unexpected(rgba ? std::string("the texture has no level to upload") : std::move(rgba.error()));
  }
  // A fitted raster left under this key would still give fit_ratio its old scale and shift the
  // regions cut from the new asset.
  stores_.rasters.erase(key);
  register_asset(stores_, name, std::move(*asset));
  return {};
}

std::expected<void, std::string> RendererImageSink::insert_atlas_region(std::string_view name, std::string_view page,
                                                                        std::uint32_t x, std::uint32_t y,
                                                                        std::uint32_t w, std::uint32_t h) {
  // A region is at least one texel each way, and the page need not be registered yet.
  register_sub_image(stores_, name, {std::string(page), x, y, std::max(w, 1u), std::max(h, 1u)});
  return {};
}

void RendererImageSink::set_display_size(std::string_view name, float w, float h) {
  // Qualified because the member of the same name hides the free function inside the class.
  vesk_render::set_display_size(stores_, name, w, h);
}

}  // namespace vesk_render
