/*
 * Turns the errors of presents and 3D scenes into display texts by visiting the error variants.
 * The texts nest: a present error that wraps a scene error, a graph error or a surface completion
 * puts the inner text behind its own prefix, so rewording an inner text changes the outer one as
 * well. No state is kept between calls.
 */
#include "framework/app/present/present_error.h"

#include <fmt/format.h>

#include "framework/base/overloaded.h"

namespace vesk_app {

// The views point at string literals, so a caller may keep them without owning anything.
std::string_view to_string(SurfaceCompletion completion) {
  switch (completion) {
    case SurfaceCompletion::Presented:
      return "Presented";
    case SurfaceCompletion::Superseded:
      return "Superseded";
    case SurfaceCompletion::Failed:
      return "Failed";
  }
  // Reached only by a value outside the three enumerators, such as one cast from a byte; it reads
  // as a failure. Leaving default out of the switch lets compilers warn about an enumerator that
  // has no text.
  return "Failed";
}

std::string to_string(const SceneError& error) {
  // The visitor has to accept each alternative, so one added to the variant without a lambda here
  // does not compile.
  return std::visit(vesk::Overloaded{
                        [](const scene_error::NeedsGpu& e) {
                          return fmt::format("3D scenes need a GPU presenter: {}", e.message);
                        },
                        [](const scene_error::RenderFailed& e) {
                          // The category and the label are left out of the text; only the message
                          // is shown.
                          return fmt::format("scene rendering failed: {}", e.message);
                        },
                        [](const scene_error::Screenshot& e) { return fmt::format("screenshot {}: {}", e.path, e.error); },
                    },
                    error);
}

std::string to_string(const PresentError& error) {
  using namespace present_error;
  // Some alternatives hold string views, such as the operation of Software and Gpu, and those
  // characters must still exist here. A Scene holding NeedsGpu with message m reads "3D scene: 3D
  // scenes need a GPU presenter: m".
  return std::visit(
      vesk::Overloaded{
          [](const PaintPresentUnsupported&) { return std::string("paint present unsupported"); },
          [](const RgbaLength& e) { return fmt::format("rgba len {} != expected {}", e.length, e.expected); },
          [](const RuntimeView& e) { return fmt::format("Runtime View: {}", e.message); },
          [](const RenderGraph& e) { return fmt::format("RenderGraph: {}", to_string(e.error)); },
          [](const Surface& e) { return fmt::format("Surface: {}", debug_text(e.error)); },
          [](const CompletionMissing&) { return std::string("Surface completion missing"); },
          [](const Completion& e) { return fmt::format("Surface completion: {}", to_string(e.completion)); },
          [](const ZeroSize& e) { return fmt::format("the {} has zero size", e.what); },
          [](const SoftwareBaseSize&) {
            return std::string("the base pixels of the software surface have the wrong size");
          },
          [](const SoftwarePackMissing&) {
            return std::string("packing pixels for the software surface found pixels missing");
          },
          [](const Software& e) { return fmt::format("software surface: cannot {}: {}", e.operation, e.error); },
          [](const Gpu& e) { return fmt::format("GPU: cannot {}: {}", e.operation, e.error); },
          [](const NoGpuBackend& e) {
            return fmt::format("no GPU backend opened the window (vulkan: {}; gles: {})", e.vulkan, e.gles);
          },
          [](const PresenterTakesRaster& e) {
            return fmt::format("the `{}` presenter takes the CPU raster, not paint ops", e.presenter);
          },
          [](const GpuPresenterDrawsOps&) {
            return std::string(
                "the GPU window presenter draws paint ops; present through NativePaintHostSession::present_via_port");
          },
          [](const FeatureDisabled& e) { return fmt::format("the `{}` feature is not enabled", e.feature); },
          [](const DisplayMetrics& e) { return fmt::format("display metrics: {}", e.error); },
          [](const Scene& e) { return fmt::format("3D scene: {}", to_string(e.error)); },
          [](const GpuOutOfMemory&) { return std::string("GPU out of memory at the lowest quality tier"); },
      },
      error);
}

}  // namespace vesk_app
