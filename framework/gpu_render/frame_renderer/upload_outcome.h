#pragma once
// What a view's frame makes of its asset upload's result: a full material table never stops a
// frame (the materials that did not fit draw with row 0), every other error goes on to the
// compositor. The scene view's presentation and the compositor's per-view upload step both
// decide by it.
#include <expected>

#include "framework/render/error.h"

namespace vesk_render {

std::expected<void, RenderError> frame_upload_outcome(std::expected<void, RenderError> uploaded);

}  // namespace vesk_render
