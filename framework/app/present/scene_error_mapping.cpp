#include "framework/app/present/scene_error_mapping.h"

#include <type_traits>

namespace vesk_app {
namespace {

// The categories the scene layer reports failures under.
constexpr std::uint8_t kCategoryGpu = 4;
constexpr std::uint8_t kCategoryValidation = 5;

std::uint8_t category_of(const vesk_render::RenderError& error) {
  if (const auto* fault = std::get_if<vesk_render::GpuFault>(&error)) {
    return std::holds_alternative<vesk_render::Validation>(*fault) ? kCategoryValidation : kCategoryGpu;
  }
  // A backend step and a surface without an image are GPU failures as well.
  return kCategoryGpu;
}

}  // namespace

SceneError scene_error_from_render_error(const vesk_render::RenderError& error) {
  if (std::holds_alternative<vesk_render::Unavailable>(error)) {
    return scene_error::NeedsGpu{vesk_render::to_string(error)};
  }
  return scene_error::RenderFailed{category_of(error), "scene_error", vesk_render::to_string(error)};
}

}  // namespace vesk_app
