#pragma once
// The three post-processing switches a presenter keeps for its 3D parts. The memory ladder turns
// them off one by one; the post stack that reads them comes with the scene renderer.
#include <cstdint>

namespace vesk_render {

inline constexpr std::uint8_t kDepthOfFieldOff = 2;

struct PostSwitches {
  std::uint8_t depth_of_field_mode = kDepthOfFieldOff;  // 2 is off
  std::uint8_t ambient_occlusion = 0;                   // 1 on, 0 off
  std::uint8_t bloom = 0;                               // 1 on, 0 off
  bool operator==(const PostSwitches&) const = default;
};

}  // namespace vesk_render
