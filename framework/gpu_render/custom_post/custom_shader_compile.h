#pragma once
// Compiling a title's custom post shader once per distinct source: the prelude and the title's
// code are spliced, parsed by our WGSL front end (which resolves called names, so a title that
// lacks `post` is told so), validated by the device's shader compiler, checked against what a
// custom pass may declare, and measured. The result is kept by the post stack's compile cache.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vesk_gpu {
class Device;
}

namespace vesk_render {

struct CustomShaderReady {
  std::uint32_t arithmetic_count = 0;      // one- and two-operand operators, select, derivatives,
                                           // relational and math built-ins, casts
  std::uint32_t texture_access_count = 0;  // image samples and loads
};

struct CustomShaderFailed {
  std::string message;
  bool in_title = false;       // the location lies in the title's code, not the prelude
  std::int32_t line = 0;       // within the title's code (prelude lines subtracted)
  bool has_location = false;
  std::uint32_t column = 0;
};

using CustomShaderStatus = std::variant<CustomShaderReady, CustomShaderFailed>;

// Compiles `title_code` (without the prelude) on `device`.
CustomShaderStatus compile_custom_post_source(const vesk_gpu::Device& device, std::string_view title_code);

}  // namespace vesk_render
