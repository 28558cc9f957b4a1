#pragma once
// A pen that keeps every call it receives, so tests compare outlines call by call.
#include <array>
#include <vector>

#include "framework/text/fonts/glyph_outline.h"

namespace vesk_text_test {

struct PenCall {
  char op = 0;  // 'M', 'L', 'Q', 'C', 'Z'
  std::array<float, 6> v{};
  bool operator==(const PenCall&) const = default;
};

class PenLog final : public vesk_text::GlyphPen {
 public:
  void move_to(float x, float y) override { calls.push_back({'M', {x, y}}); }
  void line_to(float x, float y) override { calls.push_back({'L', {x, y}}); }
  void quad_to(float cx, float cy, float x, float y) override { calls.push_back({'Q', {cx, cy, x, y}}); }
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    calls.push_back({'C', {c1x, c1y, c2x, c2y, x, y}});
  }
  void close() override { calls.push_back({'Z', {}}); }

  std::vector<PenCall> calls;
};

}  // namespace vesk_text_test
