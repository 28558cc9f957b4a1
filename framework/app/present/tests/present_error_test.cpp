/*
 * Pins the display text of present errors and the place of one alternative in the error variant. A
 * table pairs each value with its whole expected string, so a change in wording, field order or
 * nested text fails at the row it belongs to.
 */
#include <gtest/gtest.h>

#include "framework/app/present/present_error.h"

namespace vesk_app {
namespace {

TEST(PresentError, DisplayTexts) {
  using namespace present_error;
  struct Case {
    PresentError error;
    const char* text;
  };
  // In the software and GPU errors the cause comes first in the braces and the failed operation
  // second, while the text turns them round: "no memory" and "new" read "cannot new: no memory".
  // `RenderFailed` shows its message only, not its other two fields.
  const Case cases[] = {
      {PaintPresentUnsupported{}, "paint present unsupported"},
      {RgbaLength{12, 16}, "rgba len 12 != expected 16"},
      {RuntimeView{"Runtime View tree is not mounted"}, "Runtime View: Runtime View tree is not mounted"},
      {Surface{surface_error::StaleProfileDigest{}}, "Surface: StaleProfileDigest"},
      {Surface{surface_error::EpochRegressed{Epoch{7}, Epoch{5}}},
       "Surface: EpochRegressed { last_complete: Epoch(7), got: Epoch(5) }"},
      {CompletionMissing{}, "Surface completion missing"},
      {Completion{SurfaceCompletion::Superseded}, "Surface completion: Superseded"},
      {ZeroSize{"Vesk Paint frame"}, "the Vesk Paint frame has zero size"},
      {SoftwareBaseSize{}, "the base pixels of the software surface have the wrong size"},
      {SoftwarePackMissing{}, "packing pixels for the software surface found pixels missing"},
      {Software{"no memory", "new"}, "software surface: cannot new: no memory"},
      {Gpu{"no adapter found", "with_backends"}, "GPU: cannot with_backends: no adapter found"},
      {NoGpuBackend{"lost", "absent"}, "no GPU backend opened the window (vulkan: lost; gles: absent)"},
      {PresenterTakesRaster{"cpu"}, "the `cpu` presenter takes the CPU raster, not paint ops"},
      {GpuPresenterDrawsOps{},
       "the GPU window presenter draws paint ops; present through NativePaintHostSession::present_via_port"},
      {FeatureDisabled{"gpu"}, "the `gpu` feature is not enabled"},
      {DisplayMetrics{"no screen"}, "display metrics: no screen"},
      {Scene{scene_error::Screenshot{"p", "the scene was not drawn"}}, "3D scene: screenshot p: the scene was not drawn"},
      {Scene{scene_error::NeedsGpu{"draw on the GPU"}}, "3D scene: 3D scenes need a GPU presenter: draw on the GPU"},
      {Scene{scene_error::RenderFailed{5, "scene_error", "bad camera"}}, "3D scene: scene rendering failed: bad camera"},
      {GpuOutOfMemory{}, "GPU out of memory at the lowest quality tier"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_string(c.error), c.text);
  // Size 19 and index 18 together keep `GpuOutOfMemory` last: an alternative added before it moves
  // the index, and one added after it changes the size.
  EXPECT_EQ(std::variant_size_v<PresentError>, 19U);
  EXPECT_EQ(PresentError(GpuOutOfMemory{}).index(), 18U) << "the host tells this variant by its place";
  EXPECT_EQ(to_string(SurfaceCompletion::Presented), "Presented");
  EXPECT_EQ(to_string(SurfaceCompletion::Failed), "Failed");
}

}  // namespace
}  // namespace vesk_app
