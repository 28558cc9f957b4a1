/*
 * Translates a sampler's numeric GL codes into the asset's filter and wrap enums, through one
 * lookup for filters and one for wraps; no code is an error.
 */
#include "framework/assets/gltf/sampler.h"

#include <optional>

namespace vesk_assets::gltf {

namespace sampler_detail {

using model::TextureFilter;
using model::TextureWrap;

struct FilterCode {
  std::optional<TextureFilter> filter;
  std::optional<TextureFilter> mipmap;
};

// One GL code can carry two choices: 9985 is linear within a level and nearest between levels. The
// plain codes 9728 and 9729 leave the mipmap part absent.
FilterCode filter_of(std::optional<std::uint32_t> code) {
  if (!code) return {};
  switch (*code) {
    case 9728: return {TextureFilter::Nearest, std::nullopt};
    case 9729: return {TextureFilter::Linear, std::nullopt};
    case 9984: return {TextureFilter::Nearest, TextureFilter::Nearest};
    case 9985: return {TextureFilter::Linear, TextureFilter::Nearest};
    case 9986: return {TextureFilter::Nearest, TextureFilter::Linear};
    case 9987: return {TextureFilter::Linear, TextureFilter::Linear};
    default: return {};
  }
}

TextureWrap wrap_of(std::uint32_t code) {
  switch (code) {
    case 33071: return TextureWrap::ClampToEdge;
    case 33648: return TextureWrap::MirroredRepeat;
    // GL's own repeat code has no case and lands here together with unknown codes.
    default: return TextureWrap::Repeat;
  }
}

}  // namespace sampler_detail

model::GltfSampler sampler_from_gltf(const Sampler& sampler) {
  using namespace sampler_detail;
  // Decoded once because it fills two fields. For magnification only the filter part is kept, so
  // 9987 there would give Linear and no mipmap choice.
  const FilterCode minification = filter_of(sampler.min_filter);
  return model::GltfSampler{
      .mag_filter = filter_of(sampler.mag_filter).filter,
      .min_filter = minification.filter,
      .mipmap_filter = minification.mipmap,
      .wrap_s = wrap_of(sampler.wrap_s),
      .wrap_t = wrap_of(sampler.wrap_t),
  };
}

}  // namespace vesk_assets::gltf
