/*
 * Pins the user-facing text of the render errors, and the position of each kind inside the
 * RenderError variant. One table pairs an error with its index and its full sentence; two smaller
 * tests do the same for morph target errors, which have a type of their own, and for the printed
 * form of an asset lease that some of those sentences embed.
 */
#include "framework/render/error.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk_render {
namespace {

// Inserting or reordering alternatives shifts the later indices and fails here, even when the
// texts are unchanged.
TEST(RenderErrorText, EveryVariantInItsPlaceWithItsText) {
  struct Case {
    RenderError error;
    std::size_t index;
    std::string text;
  };
  // Rows follow the variant's order, from 0 to 11. Errors with several causes share an index and
  // differ only in text, as the four GPU faults do at 1. Some fields are carried but not printed:
  // "take" in Internal and "validate" in Backend appear nowhere in the expected text. Eight camera
  // layers are already too many, because the frame camera counts as well and makes nine.
  const Case cases[] = {
      {TableFull{RenderTable::Material, 256}, 0,
       "material table is full (256 on this device); release unused materials"},
      {GpuFault(OutOfMemory{}), 1, "GPU out of memory; lower render resolution and recreate GPU resources"},
      {GpuFault(DeviceLost{"Destroyed: gone"}), 1,
       "GPU device lost: Destroyed: gone; recreate the device and its resources"},
      {GpuFault(Validation{"bad binding"}), 1,
       "GPU validation failed: bad binding; correct the render pipeline or resource bindings"},
      {GpuFault(Internal{"driver fell over", "take"}), 1,
       "GPU internal error: driver fell over; check the backend and driver"},
      {Backend{"validate", "x"}, 2, "render backend: x"},
      {ClusteredLights{cluster_light_error::TooMany{300, 256}}, 3,
       "invalid clustered lights: cluster light list has 300 lights; this device shades at most 256"},
      {ClusteredLights{cluster_light_error::InvalidField{2, "color"}}, 3,
       "invalid clustered lights: cluster light 2 has invalid color"},
      {Decal{decal_error::Transform{4}}, 4, "invalid decal: decal 4: transform is not finite and invertible"},
      {Decal{decal_error::ColorOrThreshold{0}}, 4,
       "invalid decal: decal 0: color and facing_threshold must be finite, facing_threshold below 1"},
      {CameraLayers{camera_layer_error::TooMany{8}}, 5,
       "invalid camera layers: camera layers: 8 layers with the frame camera exceeds 8 cameras"},
      {CameraLayers{camera_layer_error::MaskZero{1}}, 5,
       "invalid camera layers: camera layer 1: mask 0 names no instance"},
      {CameraLayers{camera_layer_error::DepthRange{2}}, 5,
       "invalid camera layers: camera layer 2: depth range needs 0 < near < far"},
      {CameraLayers{camera_layer_error::NeedsClear{3}}, 5,
       "invalid camera layers: camera layer 3: a layer outside post needs LayerDepth::Clear"},
      {CameraLayers{camera_layer_error::Viewport{4}}, 5,
       "invalid camera layers: camera layer 4: viewport must be a finite, non-empty rect inside 0..=1"},
      {Unavailable{"no adapter"}, 6, "render unavailable: no adapter"},
      {TexturePending{}, 7, "a texture is still decoding in the browser; prepare the frame again on a later one"},
      {MeshNotUploaded{AssetLease{3, 7}}, 8,
       "mesh AssetLease { index: 3, generation: 7 } is not uploaded to this presenter; upsert it first"},
      {TextureNotUploaded{AssetLease{0, 4294967295u}}, 9,
       "texture AssetLease { index: 0, generation: 4294967295 } is not uploaded to this presenter; upsert it first"},
      {ViewportScale{ViewportScaleError::LogicalSize}, 10,
       "invalid viewport scale: logical size must be finite and > 0"},
      {ViewportScale{ViewportScaleError::ScaleFactor}, 10,
       "invalid viewport scale: scale_factor must be finite and > 0"},
      {ViewportScale{ViewportScaleError::RenderScale}, 10,
       "invalid viewport scale: render_scale must be finite and > 0"},
      {ViewportScale{ViewportScaleError::ScaledExtent}, 10,
       "invalid viewport scale: scaled extent is zero or exceeds max_extent"},
      {SurfaceImage{}, 11,
       "the surface cannot provide an image (out of memory, device lost or invalid configuration)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_string(c.error), c.text);
    // Names the row by its text, since an index alone would not say which of several rows failed.
    EXPECT_EQ(c.error.index(), c.index) << c.text;
  }
}

TEST(RenderErrorText, MorphTargetKinds) {
  // The order of the fields matters, as swapped numbers would still compile: TooMany takes the
  // count before the limit, and StreamLength takes the target, the stream, the entries found and
  // then the vertices expected.
  const std::pair<MorphTargetError, std::string> cases[] = {
      {morph_target_error::Empty{}, "a morph target set needs at least one target"},
      {morph_target_error::TooMany{9, 8}, "9 morph targets exceed the 8 one mesh may carry"},
      {morph_target_error::StreamLength{1, "normals", 3, 4},
       "morph target 1 normals has 3 entries but the mesh has 4 vertices; give one entry per vertex or leave the "
       "stream empty"},
      {morph_target_error::NonFinite{0, "tangents"}, "morph target 0 tangents holds a non-finite value"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(to_string(error), text);
}

TEST(RenderErrorText, LeaseStructureForm) {
  EXPECT_EQ(to_string(AssetLease{3, 7}), "AssetLease { index: 3, generation: 7 }");
  // The empty lease prints like any other. Its index is 0, so only the generation, the largest
  // 32-bit value, sets it apart from a lease on slot 0.
  EXPECT_EQ(to_string(kNoAsset), "AssetLease { index: 0, generation: 4294967295 }");
}

}  // namespace
}  // namespace vesk_render
