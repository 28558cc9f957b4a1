#pragma once
// Op lists shaped like the product's windows, for the live renderer's pixel tests and its
// benchmark: a settings page of about 400 ops at 960 x 720 and the dictation overlay at 360 x 44.
#include <cstdint>
#include <vector>

#include "framework/ui/paint/paint_op.h"

namespace vesk_render_testing {

struct SizedOps {
  std::uint32_t width, height;
  std::vector<vesk_ui::PaintOp> ops;
};

// Rows of labelled controls under rounded clips, as a settings page lays them out.
inline SizedOps settings_window() {
  using vesk_ui::PaintOp;
  SizedOps s{960, 720, {}};
  s.ops.push_back(PaintOp::FillRect{0, 0, 960, 720, 0, {0.96f, 0.96f, 0.97f, 1}});
  for (int row = 0; row < 20; ++row) {
    const float y = 8.0f + static_cast<float>(row) * 35.0f;
    s.ops.push_back(PaintOp::ClipPush{8, y, 944, 32, 6});
    for (int col = 0; col < 18; ++col) {
      const float x = 12.0f + static_cast<float>(col) * 52.0f;
      const vesk_math::Srgba colour{0.05f * static_cast<float>(col), 0.5f, 0.04f * static_cast<float>(row), 1};
      if (col % 2 == 0) {
        s.ops.push_back(PaintOp::FillRect{x, y + 4, 48, 24, 4, colour});
      } else {
        s.ops.push_back(PaintOp::StrokeRect{x, y + 4, 48, 24, 4, 1.5f, colour});
      }
    }
    s.ops.push_back(PaintOp::ClipPop{});
  }
  return s;
}

// A dictation overlay: a translucent rounded panel with a level meter.
inline SizedOps overlay_panel() {
  using vesk_ui::PaintOp;
  SizedOps s{360, 44, {}};
  s.ops.push_back(PaintOp::FillRect{0, 0, 360, 44, 12, {0.1f, 0.1f, 0.12f, 0.92f}});
  for (int bar = 0; bar < 24; ++bar) {
    const float h = 6.0f + static_cast<float>((bar * 7) % 24);
    s.ops.push_back(
        PaintOp::FillRect{60.0f + 10.0f * static_cast<float>(bar), 22 - h / 2, 6, h, 3, {0.3f, 0.8f, 0.5f, 1}});
  }
  return s;
}

}  // namespace vesk_render_testing
