#pragma once
// One draw of the UI encoder: a range of instances drawn with one pipeline, scissor and image.
#include <cstdint>

#include "framework/gpu_render/pixel_rect.h"

namespace vesk_render {

struct UiBatch {
  std::uint64_t source = 0;        // 0 instances, 1 an effect group's result
  std::uint64_t effect_record = 0;  // with source 1
  std::uint64_t kind = 2;          // 0 backdrop, 1 tilt-shift, 2 instances
  std::uint32_t needs_image = 0;
  std::uint32_t image_id = 0;  // index of the bound image texture
  std::uint32_t start = 0, end = 0;  // instance range
  PixelRect scissor;
  std::uint8_t replace = 0;  // drawn with the replace pipeline
  std::uint8_t post = 0;
  std::uint8_t blend = 0;  // 0 normal, 1 add, 2 multiply, 3 screen
  bool operator==(const UiBatch&) const = default;

  // An instance batch that may grow and be reordered: drawn with a blend-mode pipeline.
  bool is_instance_batch() const { return source == 0 && kind == 2 && replace == 0; }
  // The batches whose instances the pass finish reorders.
  bool is_plain() const { return is_instance_batch() && post == 0 && blend == 0; }
  // Whether an instance with this image need may join the batch: two images must be the same.
  bool image_compatible(bool other_needs_image, std::uint32_t other_image) const {
    return !(needs_image != 0 && other_needs_image) || image_id == other_image;
  }
};

}  // namespace vesk_render
