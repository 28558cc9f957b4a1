#pragma once
// The bokeh depth of field's shader: prefilter (half or full resolution, "DOF_HALF"), the ring
// gather into a far and a near field, and the composite over the sharp scene.
#include <string_view>

namespace vesk_render {

std::string_view dof_wgsl();

}  // namespace vesk_render
