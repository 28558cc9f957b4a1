#pragma once
// Four-point Catmull-Rom interpolation between p1 (t = 0) and p2 (t = 1), shared by the sources
// that play at a rate other than 1.
namespace vesk_audio {

inline float catmull_rom(float p0, float p1, float p2, float p3, float t) {
  return ((((p1 - p2) * 1.5f + (p3 - p0) * 0.5f) * t + (2.0f * p2 + (p0 - 2.5f * p1) - 0.5f * p3)) * t +
          (p2 - p0) * 0.5f) *
             t +
         p1;
}

}  // namespace vesk_audio
