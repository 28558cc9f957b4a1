#pragma once
// The WGSL programs of the post stack, before preprocessing: the display resolve (tone map), the
// histogram auto-exposure (two compute entries), the mip-chain bloom, FXAA and TAA. Each is one
// text with its variants chosen by defines; the CPU twins in the tests follow them line by line.
#include <string_view>

namespace vesk_render {

// "tonemap": entry "fs_main"; defines ENCODE_SRGB, AUTO_EXPOSURE and at most one of
// TONEMAP_ACES, TONEMAP_AGX, TONEMAP_NEUTRAL (none: clamp only).
std::string_view post_tonemap_wgsl();
// "exposure": compute entries "histogram" (16 × 16 per workgroup) and "adapt" (one workgroup).
std::string_view post_exposure_wgsl();
// "bloom": entries "fs_prefilter", "fs_downsample", "fs_upsample".
std::string_view post_bloom_wgsl();
// "fxaa": entry "fs_main".
std::string_view post_fxaa_wgsl();
// "taa" and "taa-layers": entry "fs_main"; defines DEPTH_FLOAT and LAYERS.
std::string_view post_taa_wgsl();
// The temporal passes' history filter as a WGSL function, `post_history_catmull_rom(image,
// taps, uv) -> vec4<f32>`, appended to the sources that call it.
std::string_view post_history_catmull_rom_wgsl();

}  // namespace vesk_render
