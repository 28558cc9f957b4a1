/*
 * Turns render errors into messages for people, most of which carry the detail text of the error.
 * A RenderError that wraps a GpuFault is passed on to the GpuFault overload, so a fault reads the
 * same whether it arrives alone or wrapped.
 */
#include "framework/gpu_render/render_error.h"

#include <fmt/format.h>

#include "framework/base/overloaded.h"

namespace vesk_render {

std::string to_string(const GpuFault& fault) {
  // The visitor has one case per alternative and no catch-all, so a new kind of fault does not
  // compile until it gets a message here.
  return std::visit(
      vesk::Overloaded{
          [](const OutOfMemory&) {
            return std::string("GPU out of memory; lower render resolution and recreate GPU resources");
          },
          [](const DeviceLost& f) {
            return fmt::format("GPU device lost: {}; recreate the device and its resources", f.message);
          },
          [](const Validation& f) {
            return fmt::format("GPU validation failed: {}; correct the render pipeline or resource bindings",
                               f.message);
          },
          [](const Internal& f) {
            return fmt::format("GPU internal error: {}; check the backend and driver", f.message);
          },
      },
      fault);
}

std::string to_string(const RenderError& error) {
  return std::visit(
      vesk::Overloaded{
          [](const GpuFault& fault) { return to_string(fault); },
          [](const Backend& e) { return fmt::format("render backend: {}", e.message); },
          [](const Unavailable& e) { return fmt::format("render unavailable: {}", e.message); },
          [](const SurfaceImage&) {
            // A fixed text, since this case reads nothing from the error and can only list the
            // possible causes.
            return std::string(
                "the surface cannot provide an image (out of memory, device lost or invalid configuration)");
          },
      },
      error);
}

}  // namespace vesk_render
