/*
 * Creates the textures the renderer copies data into or draws into, gives ids dense indices and
 * steps through lists of boxes. Both shaped creators only fill in a descriptor; texture_with_view
 * does the actual creation. The two walks keep no state of their own: the caller owns the counter
 * or the position and passes the same one to each call.
 */
#include "framework/gpu_render/gpu_util.h"

#include <algorithm>

namespace vesk_render {

namespace c = vesk_gpu::c;

TextureWithView texture_with_view(const vesk_gpu::Device& device, const vesk_gpu::TextureDescriptor& descriptor) {
  vesk_gpu::TextureHandle texture = device.create_texture(descriptor);
  vesk_gpu::TextureViewHandle view = vesk_gpu::create_view(texture);
  return {std::move(texture), std::move(view)};
}

TextureWithView create_data_texture(const vesk_gpu::Device& device, std::string_view label,
                                    c::WGPUTextureFormat format, std::uint32_t height) {
  // A height of 0 is raised to one row because WebGPU rejects a texture with a zero extent.
  return texture_with_view(device, {.label = std::string(label),
                                    .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                    .width = data_texture_width,
                                    .height = std::max(height, 1u),
                                    .format = format});
}

std::pair<TextureWithView, TextureWithView> create_texture_pair(const vesk_gpu::Device& device, std::string_view label,
                                                                std::uint32_t width, std::uint32_t height,
                                                                c::WGPUTextureFormat format) {
  const vesk_gpu::TextureDescriptor descriptor{
      .label = std::string(label),
      .usage = c::texture_usage::TextureBinding | c::texture_usage::RenderAttachment,
      .width = width,
      .height = height,
      .format = format};
  return {texture_with_view(device, descriptor), texture_with_view(device, descriptor)};
}

std::uint32_t intern_index(InternState& state, IdPair id) {
  // try_emplace leaves an existing entry alone, so a repeated id keeps its index and the counter
  // moves only for a new one: from a fresh state, ids A, B, A give 0, 1, 0 and leave `next` at 2.
  auto [it, inserted] = state.indices.try_emplace(id, state.next);
  if (inserted) ++state.next;
  return it->second;
}

std::optional<std::pair<std::size_t, vesk_math::Aabb>> next_nonempty_box(std::span<const vesk_math::Aabb> boxes,
                                                                         std::size_t& position) {
  while (position < boxes.size()) {
    // The position advances before the test, so empty boxes are not looked at again: with box 0
    // empty and box 1 not, a start at 0 returns index 1 and leaves `position` at 2.
    const std::size_t index = position++;
    if (!boxes[index].empty()) return std::pair(index, boxes[index]);
  }
  return std::nullopt;
}

}  // namespace vesk_render
