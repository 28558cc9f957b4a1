#include "framework/gpu_render/offscreen/offscreen_scene_update.h"

#include <optional>
#include <utility>
#include <vector>

#include "framework/gpu_render/frame_renderer/frame_assets_pipelines.h"
#include "framework/gpu_render/frame_renderer/frame_assets_upload.h"
#include "framework/gpu_render/frame_renderer/upload_outcome.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"

namespace vesk_render {
namespace offscreen_scene_update_detail {

// The linear-colour variants of the words collected when a texture's data turns linear, one after
// another; the first failure is the answer.
PendingStep material_word_sequence(ScenePipelines* pipelines, std::vector<std::uint32_t> words) {
  auto next = std::make_shared<std::size_t>(0);
  return [pipelines, words = std::move(words), next](const vesk::Waker& waker)
             -> std::optional<std::expected<void, RenderError>> {
    for (; pipelines != nullptr && *next < words.size(); ++*next) {
      SceneEnsurePoll built = pipelines->poll_material(words[*next], waker);
      if (!built) return std::nullopt;
      if (!*built) return std::unexpected(to_render_error(built->error()));
    }
    return std::expected<void, RenderError>{};
  };
}

// The pass's table, row maps and texture handles, lent to the view's record for one poll. While
// lent, the table's recreation only marks group 0 stale: the pass's group-0 rebuild reads the
// table from the pass, so it runs once the table is back.
class PassMaterialLoan {
 public:
  PassMaterialLoan(ScenePass& pass, OffscreenSceneAssets& assets) : pass_(pass), assets_(assets) {
    SceneMaterialResources& lent = assets_.materials;
    lent.table = std::move(*pass_.materials);
    lent.material_rows = std::move(pass_.material_rows);
    lent.texture_handles = std::move(pass_.textures);
    kept_hooks_ = std::move(lent.table.hooks);
    OffscreenSceneAssets* record = &assets_;
    lent.table.hooks = {.upload_instance_table = kept_hooks_.upload_instance_table,
                        .rebuild_table_bind_groups = [record] { record->group0_stale = true; }};
  }
  PassMaterialLoan(const PassMaterialLoan&) = delete;
  PassMaterialLoan& operator=(const PassMaterialLoan&) = delete;
  ~PassMaterialLoan() {
    SceneMaterialResources& lent = assets_.materials;
    lent.table.hooks = std::move(kept_hooks_);
    *pass_.materials = std::move(lent.table);
    pass_.material_rows = std::move(lent.material_rows);
    pass_.textures = std::move(lent.texture_handles);
    lent.material_rows = {};
    lent.texture_handles.clear();
    if (assets_.group0_stale) {
      assets_.group0_stale = false;
      rebuild_table_bind_groups(pass_, pass_.device);
    }
  }

 private:
  ScenePass& pass_;
  OffscreenSceneAssets& assets_;
  MaterialTableHooks kept_hooks_;
};

// The whole mip chain of every layer at the size cap, with room to spare: the renderer caps the
// detail array by its size and layer count, not by memory.
std::uint64_t offscreen_detail_budget(const DetailSettings& detail) {
  return std::uint64_t{detail.size} * detail.size * 4 * 2 * std::max(detail.layers, 1u);
}

class OffscreenSceneUpdateStep final : public SceneStep {
 public:
  OffscreenSceneUpdateStep(OffscreenRenderer& renderer, OffscreenSceneAssets& assets,
                           std::shared_ptr<const scene::SceneFrame> frame)
      : renderer_(renderer), assets_(assets), frame_(std::move(frame)) {}

  std::optional<std::expected<void, RenderError>> poll(const vesk::Waker& waker) override {
    ScenePass& pass = *renderer_.frame_renderer->scene_pass;
    if (!upload_) upload_.emplace(targets(pass), pass.device, assets_.leases, *frame_);
    std::optional<std::expected<void, RenderError>> answer;
    {
      PassMaterialLoan loan(pass, assets_);
      answer = upload_->poll(waker);
    }
    keep_renderer_arrays();
    if (!answer) return std::nullopt;
    return frame_upload_outcome(std::move(*answer));
  }

 private:
  FrameAssetTargets targets(ScenePass& pass) {
    const bool skin = pass.skin_palettes.has_value();
    const JointPalette& current = skin ? pass.skin_palettes->current.palette : pass.rows->joint_palette;
    const JointPalette& previous = skin ? pass.skin_palettes->previous.palette : pass.rows->prev_joint_palette;
    return FrameAssetTargets{
        .materials = assets_.materials,
        .meshes = {pass.meshes->store, assets_.mesh_indices, pass.mesh_keys, pass.joint_boxes, pass.morph_records,
                   pass.morph_shapes, pass.cascade_cache.maps_rendered},
        .group1 = {pass.layouts, pass.frame->light2d, current, previous},
        .limits = renderer_.context->limits.device,
        .pipelines = pass.pipelines ? &*pass.pipelines : nullptr,
        .vertex_colour_pipelines_made = assets_.vertex_colour_pipelines_made,
    };
  }

  // The renderer names the arrays it was built with; a grown array replaces them, so the old
  // texture is not kept alive by that name.
  void keep_renderer_arrays() {
    const SceneMaterialResources& arrays = assets_.materials;
    renderer_.albedo_array = {arrays.albedo.texture, arrays.albedo.view};
    renderer_.albedo_layers_allocated = arrays.albedo.capacity;
    if (arrays.detail.texture) renderer_.detail_array = {arrays.detail.texture, arrays.detail.view};
  }

  OffscreenRenderer& renderer_;
  OffscreenSceneAssets& assets_;
  std::shared_ptr<const scene::SceneFrame> frame_;
  std::optional<FrameAssetsUpload> upload_;
};

}  // namespace offscreen_scene_update_detail

std::unique_ptr<OffscreenSceneAssets> offscreen_scene_assets(OffscreenRenderer& renderer) {
  namespace d = offscreen_scene_update_detail;
  if (!renderer.frame_renderer || !renderer.frame_renderer->scene_pass) return nullptr;
  ScenePass* pass = renderer.frame_renderer->scene_pass.get();
  if (!pass->materials || !pass->meshes || !pass->frame || !pass->rows) return nullptr;
  auto assets = std::make_unique<OffscreenSceneAssets>();
  SceneMaterialResources& arrays = assets->materials;
  arrays.albedo.texture = renderer.albedo_array.texture;
  arrays.albedo.view = renderer.albedo_array.view;
  arrays.albedo.capacity = renderer.albedo_layers_allocated;
  arrays.albedo.cap = std::max(renderer.albedo_layer_capacity, 1u);
  arrays.detail.sizing = {.size_cap = renderer.detail.enabled ? renderer.detail.size : 0,
                          .budget_bytes = d::offscreen_detail_budget(renderer.detail),
                          .device_side = renderer.context->limits.device.max_texture_dimension_2d,
                          .device_layers = renderer.detail.layers};
  arrays.detail.view = renderer.detail_array.view;
  if (pass->block) {
    BlockArray block;
    block.bc = pass->block->bc;
    block.astc = pass->block->astc;
    block.etc2 = pass->block->etc2;
    block.cap = std::min(pass->block->layer_capacity, kBlockLayersMax);
    block.view = pass->block->placeholder.view;
    arrays.block = std::move(block);
  }
  OffscreenSceneAssets* record = assets.get();
  // The group-0 bind groups sample the arrays through the pass: a replaced array is installed
  // there and the groups are rebuilt once the table is back in the pass.
  arrays.hooks.rebuild_albedo_bind_group = [pass, record] {
    if (pass->albedo) {
      pass->albedo->array_view = record->materials.albedo.view;
      pass->albedo->detail_view = record->materials.detail.view;
    }
    record->group0_stale = true;
  };
  arrays.hooks.rebuild_block_bind_group = [pass, record] {
    if (pass->block && record->materials.block) pass->block->placeholder.view = record->materials.block->view;
    record->group0_stale = true;
  };
  arrays.hooks.prepare_linear_colour_pipelines = [pass, record](std::uint32_t handle) {
    return d::material_word_sequence(pass->pipelines ? &*pass->pipelines : nullptr,
                                     linear_colour_feature_words(record->materials.table, handle));
  };
  return assets;
}

std::unique_ptr<SceneStep> offscreen_scene_update(OffscreenRenderer& renderer, OffscreenSceneAssets& assets,
                                                  std::shared_ptr<const scene::SceneFrame> frame) {
  return std::make_unique<offscreen_scene_update_detail::OffscreenSceneUpdateStep>(renderer, assets,
                                                                                   std::move(frame));
}

}  // namespace vesk_render
