// Step 14 of the draw preparation: the frame's joint palettes, then every morphing mesh's frame
// data. A frame without skinned draws and without morphing meshes does nothing here.
#include <optional>
#include <vector>

#include "framework/gpu_render/joint_palette/group1_sets.h"
#include "framework/gpu_render/joint_palette/skin_frame_data.h"
#include "framework/gpu_render/morph_gpu/morph_frame_data.h"
#include "framework/gpu_render/scene_draws/scene_draws_steps.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/math/transform.h"

namespace vesk_render {

namespace skin_morph_step_detail {

// The palette draws' previous-frame inputs; a draw whose history holds a different joint count
// than it pushes this frame falls back to this frame's matrices.
std::vector<PaletteDrawPrevious> palette_draws_previous(const scene::FrameDrawList& list, const FrameHistory& history) {
  std::vector<PaletteDrawPrevious> draws;
  draws.reserve(list.skinned.size());
  for (const scene::SkinnedDraw& draw : list.skinned) {
    // A baked draw reads no palette matrices; its previous model goes after them instead.
    if (draw.pose == scene::SkinPose::baked) continue;
    PaletteDrawPrevious previous;
    previous.first = draw.palette_start;
    previous.count = draw.joint_count;
    previous.model = vesk_math::transform3d_to_mat4(draw.instance.transform);
    if (draw.instance.pick_id != 0) {
      if (const auto kept = history.skinned.find(draw.instance.pick_id); kept != history.skinned.end()) {
        previous.history = PaletteDrawHistory{kept->second.world, kept->second.joints};
      }
    }
    draws.push_back(previous);
  }
  return draws;
}

// The pass's palettes as stores the palette writer can grow; the pass's row buffers keep the
// same objects so that everything built from them later binds what was written.
SkinPaletteState& skin_palettes_of(ScenePass& pass) {
  if (!pass.skin_palettes) {
    pass.skin_palettes.emplace(SkinPaletteState{palette_store(pass.rows->joint_palette, "scene-joint-palette"),
                                                palette_store(pass.rows->prev_joint_palette, "scene-prev-joint-palette"),
                                                {}});
  }
  return *pass.skin_palettes;
}

}  // namespace skin_morph_step_detail

std::expected<std::uint64_t, RenderError> prepare_skin_and_morph(ScenePass& pass, const vesk_gpu::Device& device,
                                                                 const SceneFrameContext& context) {
  namespace d = skin_morph_step_detail;
  const scene::FrameDrawList& list = context.list;
  SceneFrameLists& lists = pass.frame_lists;
  lists.counters.missing_baked = lists.skin.stats.missing_baked;
  if ((list.skinned.empty() && pass.morph_records.empty()) || !pass.rows || !pass.meshes) return 0;
  auto limits = device.limits();
  if (!limits) return std::unexpected(RenderError{Backend{"write_frame", limits.error()}});

  SkinPaletteState& skin = d::skin_palettes_of(pass);
  BakedSkins& baked = pass.baked_skins;
  std::uint64_t bytes = 0;
  bool recreated = false;

  // Palettes: this frame's joints behind the baked matrices, the previous palette, the baked list
  // when it changed or was lost with a recreated palette.
  std::vector<vesk_math::Mat4> previous;
  if (!list.skinned.empty()) {
    const std::vector<PaletteDrawPrevious> draws = d::palette_draws_previous(list, pass.frame_keep.history);
    previous = previous_palette_of(list.palette, draws, lists.skin.previous_models);
    const bool was_dirty = baked.dirty;
    auto written = write_skin_palettes(SkinPalettes{skin.current, skin.previous}, device, *limits, baked.matrices,
                                       baked.dirty, list.palette, previous, skin.stats);
    if (!written) return std::unexpected(written.error());
    recreated = *written;
    const bool baked_written = !baked.matrices.empty() && (was_dirty || recreated);
    bytes += (list.palette.size() + previous.size() + (baked_written ? baked.matrices.size() : 0)) * palette_matrix_bytes;
    pass.rows->joint_palette = skin.current.palette;
    pass.rows->prev_joint_palette = skin.previous.palette;
  }

  // Morph frame data: the weights gathering laid out, and for skinned meshes the palettes.
  if (!pass.morph_records.empty()) {
    const MorphTailPalettes palettes{baked.matrices, list.palette, previous};
    auto morphed = write_morph_frames(pass.morph_records, device, *limits, pass.meshes->store.skinned_meshes(),
                                      lists.instance_table.morph_weights, palettes);
    if (!morphed) return std::unexpected(morphed.error());
    recreated = recreated || *morphed;
  }

  if (recreated && pass.frame) {
    const Group1Sources sources{pass.layouts, pass.frame->light2d, skin.current.palette, skin.previous.palette};
    rebuild_group1_bind_groups(device, sources, pass.group1, pass.morph_records, pass.meshes->store.skinned_meshes());
  }
  lists.counters.skinned_bytes += bytes;
  return bytes;
}

}  // namespace vesk_render
