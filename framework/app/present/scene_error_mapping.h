#pragma once
// How a render-layer failure reads as a 3D scene error: "render unavailable" says the scene needs
// a GPU presenter; every other failure is a rendering failure with a category by its kind.
#include "framework/app/present/present_error.h"
#include "framework/render/error.h"

namespace vesk_app {

SceneError scene_error_from_render_error(const vesk_render::RenderError& error);

}  // namespace vesk_app
