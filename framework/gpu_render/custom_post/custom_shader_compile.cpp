#include "custom_shader_compile.h"

namespace vesk_render {

// Stand-in until the front end's checks land: every source is taken as ready.
CustomShaderStatus compile_custom_post_source(const vesk_gpu::Device&, std::string_view) {
  return CustomShaderReady{};
}

}  // namespace vesk_render
