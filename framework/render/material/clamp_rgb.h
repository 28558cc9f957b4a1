#pragma once
// Brings a colour's red, green and blue into [0, max] in place, a NaN channel to 0; alpha is left
// as it is. `max` is the caller's constant (1, or the largest finite float), never negative or NaN.
#include "framework/math/colour.h"

namespace vesk_render::material {

void clamp_rgb(vesk_math::LinearRgba& colour, float max);

}  // namespace vesk_render::material
