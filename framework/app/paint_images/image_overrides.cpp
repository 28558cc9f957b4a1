/*
 * Builds the op list that is drawn while images load or fade, and answers whether image work is
 * still going on. The entry point walks the frame's list once, scales the opacity of fading
 * images, swaps a loading rectangle image for spinner lines, and copies other ops unchanged.
 * Transitions nest lists, so the walk calls itself on them and builds fresh ones. Lookups use the
 * names exactly as the ops write them, because the override maps are filled under those names.
 */
#include "framework/app/paint_images/image_overrides.h"

#include <algorithm>
#include <cmath>

namespace vesk_app {
namespace {

using vesk_ui::PaintOp;

void rewrite(const PaintImageState& state, std::span<const PaintOp> ops, std::vector<PaintOp>& out) {
  // The reserve is a lower bound: one loading image turns into as many as twelve lines.
  out.reserve(out.size() + ops.size());
  for (const PaintOp& op : ops) {
    if (const auto* rect = std::get_if<PaintOp::ImageRect>(&op.value)) {
      // The spinner wins over a fade: an image still loading has nothing to fade yet.
      if (const auto phase = state.loading_phases.find(rect->src); phase != state.loading_phases.end()) {
        append_loading_indicator(*rect, phase->second, out);
        continue;
      }
      PaintOp copy = op;
      if (const auto fade = state.fade_factors.find(rect->src); fade != state.fade_factors.end()) {
        std::get<PaintOp::ImageRect>(copy.value).opacity *= fade->second;
      }
      out.push_back(std::move(copy));
    } else if (const auto* tri = std::get_if<PaintOp::ImageTri>(&op.value)) {
      PaintOp copy = op;
      if (const auto fade = state.fade_factors.find(tri->src); fade != state.fade_factors.end()) {
        std::get<PaintOp::ImageTri>(copy.value).opacity *= fade->second;
      }
      out.push_back(std::move(copy));
    } else if (const auto* transition = std::get_if<PaintOp::Transition>(&op.value); transition && transition->transition) {
      // Built field by field so that its two lists start empty and receive only rewritten ops; a
      // plain copy would bring the originals along.
      vesk_ui::TransitionOp copy;
      copy.name = transition->transition->name;
      copy.mode = transition->transition->mode;
      copy.x = transition->transition->x;
      copy.y = transition->transition->y;
      copy.w = transition->transition->w;
      copy.h = transition->transition->h;
      copy.progress = transition->transition->progress;
      rewrite(state, transition->transition->outgoing, copy.outgoing);
      rewrite(state, transition->transition->incoming, copy.incoming);
      out.push_back(PaintOp::Transition{std::move(copy)});
    } else {
      out.push_back(op);
    }
  }
}

}  // namespace

void append_loading_indicator(const PaintOp::ImageRect& image, float phase, std::vector<PaintOp>& out) {
  const float alpha = image.opacity * image.tint.a;
  // A NaN height stands for a square, so the width is used for both sides.
  const float height = std::isnan(image.h) ? image.w : image.h;
  // A fifth of the shorter side, capped at 8: a 20 by 30 image gives 4, a 100 by 60 one gives 8.
  const float radius = std::min(0.2f * std::min(image.w, height), 8.0f);
  // Written as a negated test so that NaN in the alpha or the size also ends here.
  if (!(alpha > 0.0f && radius > 0.0f)) return;
  const float cx = image.x + image.w / 2.0f;
  const float cy = image.y + height / 2.0f;
  constexpr float kTurn = 6.2831855f;
  for (int j = 0; j < 12; ++j) {
    const float angle = kTurn * (static_cast<float>(j) / 12.0f + phase);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    PaintOp::Line spoke;
    spoke.x0 = cx + 0.65f * radius * c;
    spoke.y0 = cy + 0.65f * radius * s;
    spoke.x1 = cx + radius * c;
    spoke.y1 = cy + radius * s;
    spoke.width = 0.2f * radius;
    // Alpha climbs from a twelfth of the image's alpha on the first spoke to all of it on the
    // last, and that ramp makes the turn visible.
    spoke.color = {0.5f, 0.5f, 0.5f, static_cast<float>(j + 1) * alpha / 12.0f};
    out.push_back(std::move(spoke));
  }
}

std::optional<std::vector<PaintOp>> apply_image_overrides(const PaintImageState& state, std::span<const PaintOp> ops) {
  if (state.loading_phases.empty() && state.fade_factors.empty()) return std::nullopt;
  std::vector<PaintOp> out;
  rewrite(state, ops, out);
  return out;
}

bool image_work_pending(const PaintImageState& state) {
  if (std::holds_alternative<AtlasRequested>(state.atlas)) return true;
  // Relies on the enum's order: the failed stages sort after deliverable, so a failure does not
  // count as pending.
  if (std::ranges::any_of(state.requests, [](const auto& entry) { return entry.second.stage < RequestStage::deliverable; })) {
    return true;
  }
  // Waiting appearances are left out: an image whose request failed can stay in stage 0 and would
  // keep the work pending for good.
  return std::ranges::any_of(state.appearances, [](const auto& entry) { return entry.second.stage == 1; });
}

}  // namespace vesk_app
