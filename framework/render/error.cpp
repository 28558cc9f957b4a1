/*
 * Turns the renderer's error types into one-line messages. All but the viewport scale error are
 * variants, visited with one lambda per alternative and no generic fallback, so an alternative
 * that no lambda accepts fails to compile. RenderError is the outermost type: its overload passes
 * a nested error to the overload for that type and, except for a GPU fault, puts a prefix before
 * the result.
 */
#include "framework/render/error.h"

#include <fmt/format.h>

#include "framework/base/overloaded.h"

namespace vesk_render {

std::string to_string(const GpuFault& fault) {
  return std::visit(
      vesk::Overloaded{
          [](const OutOfMemory&) {
            // The std::string must be spelled out: std::visit needs the same return type from
            // every lambda, and a bare literal would give const char* beside the strings from
            // fmt::format.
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

std::string to_string(const ClusterLightError& error) {
  return std::visit(
      vesk::Overloaded{
          [](const cluster_light_error::TooMany& e) {
            // The limit comes from the error value, not from a constant, because it depends on the
            // device.
            return fmt::format("cluster light list has {} lights; this device shades at most {}", e.count, e.limit);
          },
          [](const cluster_light_error::InvalidField& e) {
            return fmt::format("cluster light {} has invalid {}", e.index, e.field);
          },
      },
      error);
}

std::string to_string(const DecalError& error) {
  return std::visit(vesk::Overloaded{
                        [](const decal_error::Transform& e) {
                          return fmt::format("decal {}: transform is not finite and invertible", e.index);
                        },
                        [](const decal_error::ColorOrThreshold& e) {
                          return fmt::format(
                              "decal {}: color and facing_threshold must be finite, facing_threshold below 1",
                              e.index);
                        },
                    },
                    error);
}

std::string to_string(const CameraLayerError& error) {
  return std::visit(
      vesk::Overloaded{
          [](const camera_layer_error::TooMany& e) {
            // The count is the layers alone, without the frame camera. Eight layers would need
            // nine cameras, and the text then reads "8 layers with the frame camera exceeds 8
            // cameras". The tests compare these camera layer texts word for word.
            return fmt::format("camera layers: {} layers with the frame camera exceeds {} cameras", e.count,
                               kMaxLayerCameras);
          },
          [](const camera_layer_error::MaskZero& e) {
            return fmt::format("camera layer {}: mask 0 names no instance", e.index);
          },
          [](const camera_layer_error::DepthRange& e) {
            return fmt::format("camera layer {}: depth range needs 0 < near < far", e.index);
          },
          [](const camera_layer_error::NeedsClear& e) {
            // Reported only for a layer whose depth range is itself valid, since validation checks
            // the range first.
            return fmt::format("camera layer {}: a layer outside post needs LayerDepth::Clear", e.index);
          },
          [](const camera_layer_error::Viewport& e) {
            return fmt::format("camera layer {}: viewport must be a finite, non-empty rect inside 0..=1", e.index);
          },
      },
      error);
}

std::string to_string(ViewportScaleError error) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when one is added. Literals can be returned directly, because the function's return type
  // converts them.
  switch (error) {
    case ViewportScaleError::LogicalSize:
      return "logical size must be finite and > 0";
    case ViewportScaleError::ScaleFactor:
      return "scale_factor must be finite and > 0";
    case ViewportScaleError::RenderScale:
      return "render_scale must be finite and > 0";
    case ViewportScaleError::ScaledExtent:
      return "scaled extent is zero or exceeds max_extent";
  }
  // A value outside the enumeration (a cast from stored bytes) still gets a text.
  return fmt::format("viewport scale error {}", static_cast<unsigned>(error));
}

std::string to_string(const MorphTargetError& error) {
  return std::visit(
      vesk::Overloaded{
          [](const morph_target_error::Empty&) { return std::string("a morph target set needs at least one target"); },
          [](const morph_target_error::TooMany& e) {
            return fmt::format("{} morph targets exceed the {} one mesh may carry", e.count, e.limit);
          },
          [](const morph_target_error::StreamLength& e) {
            // With 10 entries for target 0 on a mesh of 12 vertices, the text says that target 0
            // has 10 entries but the mesh has 12 vertices. The stream's name follows the index, so
            // one alternative serves whichever stream is at odds.
            return fmt::format(
                "morph target {} {} has {} entries but the mesh has {} vertices; give one entry per vertex or "
                "leave the stream empty",
                e.index, e.stream, e.entries, e.vertices);
          },
          [](const morph_target_error::NonFinite& e) {
            return fmt::format("morph target {} {} holds a non-finite value", e.index, e.stream);
          },
      },
      error);
}

namespace {

// Returns views of string literals, which outlive the call. A value without a case gets the
// general name, so the message built from it still reads as a sentence.
std::string_view render_table_name(RenderTable table) {
  switch (table) {
    case RenderTable::Material:
      return "material table";
  }
  return "render table";
}

}  // namespace

std::string to_string(const RenderError& error) {
  // Nested texts already name their item, so prefixes stack from the outside in: a decal error at
  // index 3 reads "invalid decal: decal 3: transform is not finite and invertible". GPU faults
  // pass through without a prefix, as their texts begin with "GPU".
  return std::visit(
      vesk::Overloaded{
          [](const TableFull& e) {
            // The closing advice speaks of materials whichever table is named, so a new
            // RenderTable value needs this sentence looked at as well as the name above.
            return fmt::format("{} is full ({} on this device); release unused materials",
                               render_table_name(e.table), e.limit);
          },
          [](const GpuFault& fault) { return to_string(fault); },
          [](const Backend& e) { return fmt::format("render backend: {}", e.message); },
          [](const ClusteredLights& e) { return fmt::format("invalid clustered lights: {}", to_string(e.error)); },
          [](const Decal& e) { return fmt::format("invalid decal: {}", to_string(e.error)); },
          [](const CameraLayers& e) { return fmt::format("invalid camera layers: {}", to_string(e.error)); },
          [](const Unavailable& e) { return fmt::format("render unavailable: {}", e.message); },
          [](const TexturePending&) {
            // Describes a passing state: the advice is to prepare the frame again later, not to
            // change any input.
            return std::string(
                "a texture is still decoding in the browser; prepare the frame again on a later one");
          },
          [](const MeshNotUploaded& e) {
            // The lease is put into words by its own to_string overload, so the message shows
            // whatever form that gives.
            return fmt::format("mesh {} is not uploaded to this presenter; upsert it first", to_string(e.lease));
          },
          [](const TextureNotUploaded& e) {
            return fmt::format("texture {} is not uploaded to this presenter; upsert it first", to_string(e.lease));
          },
          [](const ViewportScale& e) { return fmt::format("invalid viewport scale: {}", to_string(e.error)); },
          [](const SurfaceImage&) {
            // One text covers several causes, since this alternative's value is not read and the
            // message can't tell them apart.
            return std::string(
                "the surface cannot provide an image (out of memory, device lost or invalid configuration)");
          },
      },
      error);
}

}  // namespace vesk_render
