#pragma once
// The HarfBuzz font of a face, set to the face's variations: one per face identity, built on first
// use and shared by every later caller, so coverage tests and shaping never reopen the font. A
// face's identity covers its file, its index and its variations (a face with other variations
// gets an identity of its own), so the key never mixes two fonts up.
#include <hb.h>

#include <memory>

#include "framework/text/fonts/face_tables.h"
#include "framework/text/fonts/loaded_face.h"

namespace vesk_text {

struct HbFontDeleter {
  void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
using HbFont = std::unique_ptr<hb_font_t, HbFontDeleter>;

// Immutable once built, so any thread may read and shape with it at the same time.
struct ShapingFont {
  FontBytes data;  // the bytes the HarfBuzz objects borrow
  HbFace face;
  HbFont font;     // scaled to font units: advances come back in units of the em
  bool colour = false;

  bool covers(char32_t code_point) const;
};

// The face's shaping font; a face without data gets an empty font that covers nothing.
std::shared_ptr<const ShapingFont> shaping_font(const LoadedFace& face);

}  // namespace vesk_text
