/*
 * Walks the layout entries once, picks the caller's resource or creates a matching one for each
 * binding, and builds the bind group from the collected list. The entries must describe the same
 * layout as the handle passed with them, because WebGPU rejects a group whose resources do not
 * match its layout.
 */
#pragma once
// Bind groups of stand-in resources for every entry of a layout: zeroed buffers, 1x1 textures of
// the entry's kind and dimension, samplers of its kind. For tests that draw one program of the
// scene renderer whose other groups only have to be bindable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"

namespace vesk_render_testing {

// Takes the place of the placeholder at `binding`. The resource is used as given, so it must suit
// the entry's kind. A binding that the layout entries lack is ignored, and of two overrides for
// one binding the first wins.
struct PlaceholderOverride {
  std::uint32_t binding = 0;
  vesk_gpu::BindResource resource;
};

inline vesk_gpu::BindGroupHandle placeholder_group(const vesk_render::GpuContext& gpu,
                                                   const vesk_gpu::BindGroupLayoutHandle& layout,
                                                   const vesk_render::LayoutEntries& entries,
                                                   const std::vector<PlaceholderOverride>& overrides = {}) {
  namespace c = vesk_gpu::c;
  using vesk_gpu::BindingKind;
  const auto& device = gpu.device;
  std::vector<vesk_gpu::BindEntry> bound;
  for (const auto& entry : entries) {
    const auto given = std::find_if(overrides.begin(), overrides.end(),
                                    [&](const PlaceholderOverride& o) { return o.binding == entry.binding; });
    if (given != overrides.end()) {
      bound.push_back({entry.binding, given->resource});
      continue;
    }
    switch (entry.kind) {
      case BindingKind::uniform_buffer:
      case BindingKind::storage_buffer:
      case BindingKind::read_only_storage_buffer: {
        // At least 256 bytes, rounded up to a multiple of 16: an entry without a minimum gets 256,
        // a minimum of 300 gets (300 + 15) / 16 * 16 = 304.
        const std::uint64_t size = (std::max<std::uint64_t>(entry.min_binding_size, 256) + 15) / 16 * 16;
        const c::WGPUFlags usage = entry.kind == BindingKind::uniform_buffer ? c::buffer_usage::Uniform
                                                                             : c::buffer_usage::Storage;
        auto buffer = device.create_buffer({"placeholder", usage | c::buffer_usage::CopyDst, size});
        EXPECT_TRUE(buffer) << buffer.error();
        bound.push_back({entry.binding, vesk_gpu::BufferRange{*buffer, 0, size}});
        break;
      }
      case BindingKind::filtering_sampler:
        bound.push_back({entry.binding, vesk_render::create_sampler_labeled(device, "placeholder")});
        break;
      case BindingKind::non_filtering_sampler:
        // No filter is set here, because a non-filtering binding does not accept a sampler with
        // linear filtering.
        bound.push_back({entry.binding, device.create_sampler({.label = "placeholder"})});
        break;
      case BindingKind::comparison_sampler:
        // Setting a compare function is what makes this a comparison sampler; the binding accepts
        // no other sort.
        bound.push_back({entry.binding, device.create_sampler(
                                            {.label = "placeholder", .compare = c::WGPUCompareFunction::LessEqual})});
        break;
      default: {
        // The remaining kinds are handled as textures. This format can be filtered, so it suits
        // ordinary float entries; the checks below switch to one whose sample type fits the other
        // kinds.
        c::WGPUTextureFormat format = c::WGPUTextureFormat::RGBA16Float;
        c::WGPUFlags usage = c::texture_usage::TextureBinding;
        if (entry.kind == BindingKind::unfilterable_float_texture) format = c::WGPUTextureFormat::RGBA32Float;
        if (entry.kind == BindingKind::uint_texture) format = c::WGPUTextureFormat::R32Uint;
        if (entry.kind == BindingKind::depth_texture) format = c::WGPUTextureFormat::Depth32Float;
        if (entry.kind == BindingKind::storage_texture) {
          // A storage binding must have exactly the format its layout names, and needs storage
          // usage instead of sampling usage.
          format = entry.storage_format;
          usage = c::texture_usage::StorageBinding;
        }
        const bool cube = entry.view_dimension == vesk_gpu::ViewDimension::cube;
        // A cube view needs six layers; the other dimensions get one.
        const auto texture = device.create_texture(
            {.label = "placeholder", .usage = usage, .format = format, .depth_or_array_layers = cube ? 6u : 1u});
        bound.push_back({entry.binding, vesk_gpu::create_view(texture, {.dimension = entry.view_dimension})});
        break;
      }
    }
  }
  return vesk_render::create_bind_group_from_entries(device, "placeholder", layout, bound);
}

}  // namespace vesk_render_testing
