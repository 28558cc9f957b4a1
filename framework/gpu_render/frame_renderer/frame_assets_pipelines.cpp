/*
 * Works out which pipeline variants a frame's new assets call for and wraps their preparation in
 * steps that can be polled. Each step builder chooses its needs at the call and stores them in a
 * shared PipelineSequence; the preparation itself starts only when the step is polled. The
 * returned lambda holds the sequence by shared pointer, so copies of one step advance the same
 * progress.
 */
#include "framework/gpu_render/frame_renderer/frame_assets_pipelines.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "framework/base/fatal.h"
#include "framework/gpu_render/material_table/colour.h"

namespace vesk_render {

namespace frame_assets_pipelines_detail {

// Prepares one need after another; the first failure is the answer.
struct PipelineSequence {
  ScenePipelines* pipelines = nullptr;
  std::vector<ScenePipelineNeed> needs;
  // Index of the need being prepared. It moves on only after a success, so a pending poll comes
  // back to the same need.
  std::size_t next = 0;
  // The preparation in flight, kept across polls and empty between two needs.
  std::optional<PrepareScenePipelines> current;
  bool answered = false;

  // Pending, or the sequence's result.
  std::optional<std::expected<void, RenderError>> poll(const vesk::Waker& waker) {
    if (answered) vesk::fatal("a pipeline preparation step was polled after it answered");
    while (next < needs.size()) {
      // Created only when its turn comes, so no later need is started while an earlier one is
      // pending or after one has failed.
      if (!current) current.emplace(prepare_scene_pipelines(*pipelines, needs[next]));
      SceneEnsurePoll polled = current->poll(waker);
      if (!polled) return std::nullopt;
      current.reset();
      if (!*polled) {
        answered = true;
        return std::unexpected(to_render_error(polled->error()));
      }
      ++next;
    }
    // An empty list of needs gets here on the first poll, which makes a step with nothing to do
    // succeed at once.
    answered = true;
    return std::expected<void, RenderError>{};
  }
};

}  // namespace frame_assets_pipelines_detail

std::vector<std::uint32_t> linear_colour_feature_words(const MaterialTable& table, std::uint32_t handle) {
  std::vector<std::uint32_t> words;
  // Row i and word i belong together, so the scan ends at the shorter of the two lists.
  for (std::size_t i = 0; i < table.rows.size() && i < table.words.size(); ++i) {
    const MaterialRow& row = table.rows[i];
    const std::uint32_t mask = row.get_u32(kSlotMaskTexel, 3);
    // Comparing handles alone is not enough: a slot whose mask bit is clear is ignored even when
    // its stored value equals the handle.
    const bool samples = std::ranges::any_of(kColourSlots, [&](std::uint32_t slot) {
      return (mask & (1u << slot)) != 0 && row.get_u32(slot_texel(slot), 3) == handle;
    });
    if (!samples) continue;
    // The bit is set before the duplicate check, so words 0x5 and 0x80000005 both become
    // 0x80000005 and are added once.
    const std::uint32_t word = table.words[i] | kLinearColourBit;
    if (std::ranges::find(words, word) == words.end()) words.push_back(word);
  }
  return words;
}

PendingStep prepare_linear_colour_pipelines(ScenePipelines& pipelines, const MaterialTable& table,
                                            const TextureHandleMap& textures, AssetLease id, bool linear_data) {
  auto sequence = std::make_shared<frame_assets_pipelines_detail::PipelineSequence>();
  sequence->pipelines = &pipelines;
  const auto handle = textures.find(id);
  if (linear_data && handle != textures.end()) {
    for (std::uint32_t word : linear_colour_feature_words(table, handle->second)) {
      sequence->needs.emplace_back(SceneMaterialWord{word});
    }
  }
  return [sequence](const vesk::Waker& waker) { return sequence->poll(waker); };
}

PendingStep ensure_vertex_colour_pipelines(ScenePipelines& pipelines, bool any_vertex_colours, bool& made) {
  auto sequence = std::make_shared<frame_assets_pipelines_detail::PipelineSequence>();
  sequence->pipelines = &pipelines;
  // Decided at the call and captured by value, so a flag that changes later does not alter what
  // this step does.
  const bool needed = any_vertex_colours && !made;
  if (needed) {
    const std::vector<MeshKind> kinds = pipelines.known_kinds();
    for (MeshKind kind : kinds) {
      kind.vertex_colors = true;
      sequence->needs.emplace_back(kind);
    }
  }
  bool* flag = &made;
  return [sequence, needed, flag](const vesk::Waker& waker) -> std::optional<std::expected<void, RenderError>> {
    auto answer = sequence->poll(waker);
    // A step with nothing to prepare also answers with success. Without the test of needed it
    // would set the flag before any vertex colours existed, and the variants would then be skipped
    // once such a mesh arrived.
    if (answer && *answer && needed) *flag = true;
    return answer;
  };
}

std::vector<MeshKind> morph_kinds_to_prepare(const ScenePipelines& pipelines,
                                             const std::array<bool, mesh_kind_count>& fits) {
  const std::vector<MeshKind>& known = pipelines.known_kinds();
  const bool any_skinned = std::ranges::any_of(known, [](const MeshKind& kind) { return kind.skinned; });
  std::vector<MeshKind> kinds;
  for (const MeshKind key : {MeshKind{.morphed = true}, MeshKind{.skinned = true, .morphed = true}}) {
    if (std::ranges::find(known, key) != known.end()) continue;
    // A skinned morph kind is left out until some known kind is skinned; with only static kinds
    // known, the result holds at most the static morph kind.
    if (key.skinned && !any_skinned) continue;
    if (!fits[key.layout_index()]) continue;
    kinds.push_back(key);
  }
  return kinds;
}

PendingStep ensure_morph_pipelines(ScenePipelines& pipelines, const std::array<bool, mesh_kind_count>& fits) {
  auto sequence = std::make_shared<frame_assets_pipelines_detail::PipelineSequence>();
  sequence->pipelines = &pipelines;
  for (const MeshKind kind : morph_kinds_to_prepare(pipelines, fits)) sequence->needs.emplace_back(kind);
  return [sequence](const vesk::Waker& waker) { return sequence->poll(waker); };
}

}  // namespace vesk_render
