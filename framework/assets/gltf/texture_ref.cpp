/*
 * Resolves a material's texture references into positions in the import's texture list, each with
 * its sampler, coordinate set and transform. Both overloads reduce their reference to one common
 * form, and a single function follows it from the texture to its image, the cache, the transform
 * and the sampler. The shared import state holds the cache, the decoded textures and the warnings,
 * so later slots reuse what earlier ones decoded. Bad indices and unreadable extensions are
 * errors, while a texture that names no image gives a warning and an empty result.
 */
#include "framework/assets/gltf/texture_ref.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "framework/assets/gltf/material_image.h"
#include "framework/assets/gltf/sampler.h"

namespace vesk_assets::gltf {

namespace texture_ref_detail {

// Borrows the extension map from the caller's reference, so it must not outlive the call it is
// built for.
struct Reference {
  Index index = 0;
  std::uint32_t tex_coord = 0;
  const ExtensionMap* extensions = nullptr;  // the slot's own; none when it has no map
};

GltfError out_of_range(std::string kind, Index index, std::size_t count) {
  return GltfError{errors::Index{std::move(kind), index, count}};
}

// The image of texture `index`: KHR_texture_basisu's when the texture has it, else its source.
std::expected<std::optional<Index>, GltfError> image_of(const Texture& texture, Index index) {
  // The lookup has three outcomes: an error if the extension does not read, an empty optional if
  // the texture has none, or the record. Only the empty one falls through to the plain source.
  auto basisu = find_extension<TextureSource>(texture.extensions, "KHR_texture_basisu");
  if (!basisu) {
    return std::unexpected(GltfError{errors::Extension{"KHR_texture_basisu", fmt::format("texture {}", index),
                                                       vesk_json::to_string(basisu.error())}});
  }
  // The index is returned unchecked; the caller compares it with the image count.
  if (*basisu) return std::optional<Index>((*basisu)->source);
  return texture.source;
}

std::expected<std::uint64_t, GltfError> cached_texture(MaterialImportState& state, Index image,
                                                       texture::TextureUsage usage) {
  // Usage is part of the key, so one image used in two ways is decoded twice and gets two
  // positions, while a repeat with the same usage returns the first.
  const TextureCacheKey key{image, usage};
  if (const auto hit = state.texture_cache.find(key); hit != state.texture_cache.end()) return hit->second;
  auto decoded = load_material_image(state, image, usage);
  // A failed decode leaves before the list or the cache is touched, so the two stay in step.
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  // The cache size serves as the index into the texture list, which holds only while both have
  // equally many entries. Each new texture must therefore go into both, and the size must be read
  // before the insertion.
  const std::uint64_t position = state.texture_cache.size();
  state.textures.push_back(std::make_shared<const texture::Texture>(std::move(*decoded)));
  state.texture_cache.emplace(key, position);
  return position;
}

std::expected<std::optional<model::GltfTextureRef>, GltfError> resolve(MaterialImportState& state,
                                                                       const Reference& reference,
                                                                       texture::TextureUsage usage,
                                                                       std::string_view label) {
  const Root& document = state.document();
  if (reference.index >= document.textures.size()) {
    return std::unexpected(out_of_range("texture", reference.index, document.textures.size()));
  }
  const Texture& texture = document.textures[reference.index];
  auto image = image_of(texture, reference.index);
  if (!image) return std::unexpected(std::move(image.error()));
  // No image is not an error. The function ends here with an empty optional, so the transform and
  // sampler of such a texture are not looked at, and each slot that refers to it adds its own
  // warning.
  if (!*image) {
    state.warnings.emplace_back(model::TextureWithoutSource{reference.index});
    return std::optional<model::GltfTextureRef>{};
  }
  if (**image >= document.images.size()) {
    return std::unexpected(out_of_range("image", **image, document.images.size()));
  }
  // Decoding comes before the transform and sampler checks, so an error in those can leave a
  // decoded texture in the state.
  auto position = cached_texture(state, **image, usage);
  if (!position) return std::unexpected(std::move(position.error()));

  model::GltfTextureRef resolved{
      .texture = *position, .sampler = {}, .tex_coord = reference.tex_coord, .transform = {}};
  if (reference.extensions) {
    auto transform = find_extension<TextureTransform>(*reference.extensions, "KHR_texture_transform");
    if (!transform) {
      // The label names the slot's owner in this message; the index errors go without it.
      return std::unexpected(GltfError{
          errors::Extension{"KHR_texture_transform", std::string(label), vesk_json::to_string(transform.error())}});
    }
    if (*transform) {
      const TextureTransform& read = **transform;
      resolved.transform =
          model::GltfUvTransform{.offset = read.offset, .rotation = read.rotation, .scale = read.scale};
      // The transform may name its own coordinate set, which replaces the reference's: 0 in the
      // reference and 1 in the transform gives 1. Without one, the reference's value stays.
      if (read.tex_coord) resolved.tex_coord = *read.tex_coord;
    }
  }
  // A texture without a sampler keeps the default set above.
  if (texture.sampler) {
    if (*texture.sampler >= document.samplers.size()) {
      return std::unexpected(out_of_range("sampler", *texture.sampler, document.samplers.size()));
    }
    resolved.sampler = sampler_from_gltf(document.samplers[*texture.sampler]);
  }
  return std::optional<model::GltfTextureRef>(std::move(resolved));
}

}  // namespace texture_ref_detail

std::expected<std::optional<model::GltfTextureRef>, GltfError> resolve_texture_ref(MaterialImportState& state,
                                                                                   const TextureInfo& reference,
                                                                                   texture::TextureUsage usage,
                                                                                   std::string_view label) {
  return texture_ref_detail::resolve(state, {reference.index, reference.tex_coord, &reference.extensions}, usage,
                                     label);
}

std::expected<std::optional<model::GltfTextureRef>, GltfError> resolve_texture_ref(MaterialImportState& state,
                                                                                   const Lightmap& reference,
                                                                                   texture::TextureUsage usage,
                                                                                   std::string_view label) {
  // Here the map itself is optional, so the pointer is null when it is absent. Otherwise it points
  // into the caller's reference, which lives through the call.
  const ExtensionMap* extensions = reference.extensions ? &*reference.extensions : nullptr;
  return texture_ref_detail::resolve(state, {reference.index, reference.tex_coord, extensions}, usage, label);
}

std::expected<void, GltfError> resolve_texture_slots(MaterialImportState& state,
                                                     std::initializer_list<TextureSlot> slots, std::string_view label) {
  // Slots run in the order given, which also sets the positions of newly decoded textures. The
  // first error stops the loop, and targets already written keep their values.
  for (const TextureSlot& slot : slots) {
    // An absent reference leaves its target as it was, whereas a present one without an image sets
    // the target to empty.
    if (!slot.reference->has_value()) continue;
    auto resolved = resolve_texture_ref(state, **slot.reference, slot.usage, label);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    *slot.target = std::move(*resolved);
  }
  return {};
}

}  // namespace vesk_assets::gltf
