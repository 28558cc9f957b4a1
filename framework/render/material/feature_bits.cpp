/*
 * Derives a material's feature mask in one pass: the conditions that several bits share are worked
 * out first, then each bit is set from them.
 */
#include "framework/render/material/feature_bits.h"

#include <variant>

namespace vesk_render::material {

std::uint32_t material_feature_bits(const Material& m) {
  // `x > 0.0f` is false for NaN, which is what keeps a NaN factor from enabling a lobe.
  const bool lit = !m.unlit;
  const bool physically_based = lit && !m.toon;
  const bool blended = std::holds_alternative<alpha_mode::Blend>(m.alpha_mode);
  // Lighting is not considered yet, so an unlit material with transmission factor 1 gets no
  // kTransmission but still loses its outline.
  const bool transmissive = m.transmission && m.transmission->factor > 0.0f;
  const vesk_math::LinearRgba no_sheen{0.0f, 0.0f, 0.0f, 1.0f};

  std::uint32_t bits = 0;
  if (m.unlit) bits |= feature_bit::kUnlit;
  if (std::holds_alternative<alpha_mode::Mask>(m.alpha_mode)) bits |= feature_bit::kAlphaMask;
  if (blended) bits |= feature_bit::kAlphaBlend;
  if (m.double_sided) bits |= feature_bit::kDoubleSided;
  if (physically_based) {
    if (m.clearcoat && m.clearcoat->factor > 0.0f) bits |= feature_bit::kClearcoat;
    // Sheen has no factor to test, so black with alpha 1 stands for off; the default white turns
    // the lobe on.
    if (m.sheen && !(m.sheen->color == no_sheen)) bits |= feature_bit::kSheen;
    if (transmissive) {
      bits |= feature_bit::kTransmission;
      if (m.volume && m.volume->thickness > 0.0f) bits |= feature_bit::kVolume;
    }
  }
  if (lit && m.toon) bits |= feature_bit::kToon;
  if (m.outline && m.outline->width > 0.0f && !blended && !transmissive) bits |= feature_bit::kOutline;
  if (m.procedural) bits |= feature_bit::kProcedural;
  return bits;
}

}  // namespace vesk_render::material
