#pragma once
// A title's custom post pass: its WGSL defines `fn post(uv: vec2<f32>) -> vec4<f32>` and is spliced
// after the engine prelude, which declares every binding the pass may use (engine values at group
// 0, the scene colour, sampler, depth and parameters at group 1), the helpers that read them and
// the full-screen vertex and fragment entry points. The title's code declares no bindings and uses
// no storage buffers, so the pass stays inside what WebGL2 can run.
#include <cstddef>
#include <string>
#include <string_view>

namespace vesk_render::camera {

// The prelude, ending in a line feed.
std::string_view custom_post_prelude();
// The title's code starts on this line of the spliced source; the post pass preparation counts the
// lines of a compile error in the title's code from here.
inline constexpr std::size_t kCustomPostFirstLine = 75;

// The prelude followed directly by `title_code`.
std::string custom_post_source(std::string_view title_code);

}  // namespace vesk_render::camera
