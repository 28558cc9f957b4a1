#pragma once
// What the scene frame entry decides before any pass is recorded: whether a submitted scene has
// anything to draw, the colour an empty scene clears to, and the draw statistics it publishes
// after a frame was encoded.
#include <array>

#include "framework/gpu/gpu.h"
#include "framework/render/scene/frame.h"
#include "framework/render/scene/scene_stats.h"

namespace vesk_render {

struct ScenePass;

// No instances, debug lines or skinned draws, every text without glyphs, no sky and no fog.
bool draw_list_is_empty(const scene::FrameDrawList& list);

// The look's clear colour: an untouched (0, 0, 0, 1) becomes the default sky blue. Only the copy
// path applies it, and only for a camera whose projection kind is not 0.
std::array<float, 4> look_clear_color(std::array<float, 4> srgb);

// The sRGB clear colour with alpha, decoded to linear for the scene's float target.
vesk_gpu::ClearColor scene_clear_linear(const std::array<float, 4>& srgb);

// Triangles of the main view's opaque and class lists (floor(indices / 3) times instances; a
// mesh without a location adds none), then the preparation's and the bundle cache's counters.
scene::SceneDrawStats scene_draw_stats(const ScenePass& pass);

}  // namespace vesk_render
