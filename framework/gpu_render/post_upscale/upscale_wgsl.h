#pragma once
// The temporal upscaler's shader ("asr"): prepare at the internal resolution (dilated motion and
// the depth clip), accumulate at the display resolution (Lanczos upsample of the jittered colour,
// clipped history, blend) and the contrast-adaptive sharpen.
#include <string_view>

namespace vesk_render {

std::string_view asr_wgsl();

}  // namespace vesk_render
