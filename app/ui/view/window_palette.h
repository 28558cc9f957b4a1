#pragma once
// The colours every view of the main window takes, in a light and a dark set. Views never name a
// colour of their own: they pick a member of the palette in force, so switching the appearance
// is a rebuild with the other palette.
#include <array>
#include <cstdint>

#include "framework/math/colour.h"

namespace murmel_app::ui::view {

using Colour = vesk_math::Srgba;

// An 8-bit sRGB colour as the fractions of 255 the painters take, with its alpha.
constexpr Colour rgb8(std::uint8_t red, std::uint8_t green, std::uint8_t blue, float alpha = 1.0f) {
  return Colour{static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
                static_cast<float>(blue) / 255.0f, alpha};
}

// The colour without its alpha, as a window paints it where no material shows through: the
// host's red, green, blue and alpha.
constexpr std::array<float, 4> opaque_rgba(const Colour& colour) { return {colour.r, colour.g, colour.b, 1.0f}; }

struct WindowPalette {
  Colour background;      // a page and the welcome flow
  Colour surface;         // cards, sections, key caps
  Colour surface_sunken;  // behind the views, and the settings sidebar
  Colour text;
  Colour text_muted;  // secondary text, captions, section headings
  Colour hairline;    // borders and separators
  Colour fill;        // quiet buttons and chips
  Colour fill_hover;  // the current item of a navigation list
  Colour accent;      // primary buttons, selected items, done steps, check marks
  Colour on_accent;   // text on `accent`
  Colour warning;
  Colour danger;
  std::uint8_t dark = 0;  // 1 in the dark palette

  bool operator==(const WindowPalette&) const = default;
};

inline constexpr WindowPalette LIGHT_PALETTE{
    .background = rgb8(0xf7, 0xf6, 0xf2),
    .surface = rgb8(0xff, 0xff, 0xff),
    .surface_sunken = rgb8(0xee, 0xed, 0xe8),
    .text = rgb8(0x0b, 0x0d, 0x12),
    .text_muted = rgb8(0x0b, 0x0d, 0x12, 0.55f),
    .hairline = rgb8(0x0b, 0x0d, 0x12, 0.08f),
    .fill = rgb8(0x0b, 0x0d, 0x12, 0.06f),
    .fill_hover = rgb8(0x0b, 0x0d, 0x12, 0.07f),
    .accent = rgb8(0x00, 0xc2, 0xa8),
    .on_accent = rgb8(0x0b, 0x0d, 0x12),
    .warning = rgb8(0xc7, 0x78, 0x00),
    .danger = rgb8(0xe5, 0x48, 0x4d),
    .dark = 0,
};

inline constexpr WindowPalette DARK_PALETTE{
    .background = rgb8(0x16, 0x18, 0x1d),
    .surface = rgb8(0x1e, 0x21, 0x27),
    .surface_sunken = rgb8(0x1b, 0x1d, 0x22),
    .text = rgb8(0xec, 0xec, 0xec),
    .text_muted = rgb8(0xec, 0xec, 0xec, 0.55f),
    .hairline = rgb8(0xf7, 0xf6, 0xf2, 0.10f),
    .fill = rgb8(0xf7, 0xf6, 0xf2, 0.10f),
    .fill_hover = rgb8(0xf7, 0xf6, 0xf2, 0.09f),
    .accent = rgb8(0x00, 0xc2, 0xa8),
    .on_accent = rgb8(0x0b, 0x0d, 0x12),
    .warning = rgb8(0xf5, 0xa5, 0x24),
    .danger = rgb8(0xe5, 0x48, 0x4d),
    .dark = 1,
};

// The accent hue for text and outlines on `background` or `surface`: the accent itself is too
// light to read on the light palette, so there it is a darker, opaque teal.
constexpr Colour accent_text_colour(const WindowPalette& palette) {
  return palette.dark != 0 ? palette.accent : rgb8(0x00, 0x80, 0x6f);
}

}  // namespace murmel_app::ui::view
