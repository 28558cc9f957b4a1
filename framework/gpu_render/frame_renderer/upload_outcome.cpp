/*
 * Maps a `TableFull` error to success; `error()` is read only after the failure test.
 */
#include "framework/gpu_render/frame_renderer/upload_outcome.h"

#include <variant>

namespace vesk_render {

std::expected<void, RenderError> frame_upload_outcome(std::expected<void, RenderError> uploaded) {
  if (!uploaded && std::holds_alternative<TableFull>(uploaded.error())) return {};
  return uploaded;
}

}  // namespace vesk_render
