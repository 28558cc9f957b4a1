// The UI frame post path over the scene post stack, behind the compositor's port (ui_post/ holds
// the path itself).
#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/ui_post/ui_frame_post.h"

namespace vesk_render {

void ScenePostStack::ui_post_prepare(const GpuContext& gpu, const PostBlock& block, bool emissive,
                                     TargetSize viewport) {
  vesk_render::ui_post_prepare(*this, gpu, block.settings, emissive, viewport.width, viewport.height);
}

GraphHandle ScenePostStack::ui_post_pass(RenderGraph& graph, GraphHandle frame, TargetSize viewport,
                                         const UiPostFrame& inputs) {
  return ui_hdr_frame_graph(*this, graph, inputs, frame.resource, viewport.width, viewport.height);
}

}  // namespace vesk_render
