#pragma once
// Faces and keys the glyph rasteriser tests share: installed Noto faces in a stack of their own.
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "framework/paint/software/glyph_caches.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/text/fonts/shaping_font.h"
#include "framework/text/fonts/tests/font_fixtures.h"

namespace vesk_paint::software::testing {

inline std::uint32_t glyph_of(const vesk_text::LoadedFace& face, char32_t c) {
  hb_codepoint_t glyph = 0;
  hb_font_get_nominal_glyph(vesk_text::shaping_font(face)->font.get(), c, &glyph);
  return glyph;
}

inline vesk_text::FontStack stack_of(vesk_text::FaceList faces) {
  vesk_text::FontStack stack = vesk_text::FontStack::make_default();
  stack.primary_faces = std::move(faces);
  return stack;
}

// The face with the synthetic bold that face matching gives a regular face asked for 700.
inline vesk_text::LoadedFace synthetic_bold(vesk_text::LoadedFace face) {
  face.embolden = static_cast<float>(face.units_per_em) * 0.017857144f;
  face.id ^= 0x5b01d;
  return face;
}

inline GlyphKey face_glyph_key(const vesk_text::LoadedFace& face, std::uint32_t glyph, float size,
                               std::uint8_t subpixel = 0, std::uint8_t pad = 0) {
  return {1, vesk_text::face_key(face), glyph, GlyphKey::bits_of(size), 0, 0, subpixel, pad};
}

inline GlyphKey cell_glyph_key(char32_t c, std::uint32_t scale) { return {0, 0, c, scale, 0, 0, 0, 0}; }

}  // namespace vesk_paint::software::testing
