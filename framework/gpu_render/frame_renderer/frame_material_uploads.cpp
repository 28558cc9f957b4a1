/*
 * Brings the materials of a frame into the material table, one at a time, as a step that can pause
 * and be polled again. Each material is checked, gets its pipelines, is written to the table, gets
 * its vertex colours and last has its lease recorded. The phase, the list position and the
 * material in hand live in members, so a poll that had to wait resumes where it stopped. The
 * blocking variant at the end drives the same steps with nothing to wait for.
 */
#include "framework/gpu_render/frame_renderer/frame_material_uploads.h"

#include <utility>

#include "framework/base/fatal.h"
#include "framework/gpu_render/material_table/colour.h"
#include "framework/gpu_render/material_table/material_row.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/render/material/feature_bits.h"

namespace vesk_render {

std::vector<std::uint32_t> frame_material_words(const SceneMaterialResources& resources,
                                                const material::Material& material) {
  const std::uint32_t bits = material::material_feature_bits(material);
  // The row as the table will build it, to learn whether a colour slot samples linear data.
  MaterialRow row = build_material_row(material, resources.texture_handles);
  // Has to run before linear_colour_word, which takes the row's bits into account.
  refresh_slot_linear_bits(row, resources.table.linear_handles);
  const std::uint32_t word = linear_colour_word(bits, row);
  if (word == bits) return {bits};
  return {bits, word};
}

// Everything but the device and the callback is borrowed across polls, so the list must stay alive
// and unchanged: the position in it is kept as an index.
FrameMaterialUploads::FrameMaterialUploads(SceneMaterialResources& resources, const vesk_gpu::Device& device,
                                           FrameAssetLeases& leases,
                                           std::span<const scene::HeldAsset<material::Material>> materials,
                                           ScenePipelines* pipelines, std::function<PendingStep()> vertex_colours)
    : resources_(&resources),
      device_(device),
      leases_(&leases),
      materials_(materials),
      pipelines_(pipelines),
      vertex_colours_(std::move(vertex_colours)) {}

// Marks the step as answered, so a further poll is fatal; an empty optional from poll means
// waiting instead.
std::optional<std::expected<void, RenderError>> FrameMaterialUploads::finish(std::expected<void, RenderError> answer) {
  phase_ = Phase::Finished;
  return answer;
}

std::optional<std::expected<void, RenderError>> FrameMaterialUploads::poll(const vesk::Waker& waker) {
  if (phase_ == Phase::Finished) vesk::fatal("the frame's material uploads were polled after they answered");
  if (phase_ == Phase::Start) {
    release_dropped_materials(*resources_, *leases_);
    phase_ = Phase::Next;
  }
  for (;;) {
    if (phase_ == Phase::Next) {
      if (next_ == materials_.size()) {
        // Reached only when no other error ended the step, so such an error hides a deferred one.
        if (deferred_) return finish(std::unexpected(*deferred_));
        return finish({});
      }
      const auto& held = materials_[next_];
      if (!held.asset || lease_is_current(leases_->materials, held.lease, held.asset)) {
        ++next_;
        continue;
      }
      auto placing = frame_material_to_place(*resources_, held.lease, *held.asset);
      if (!placing) return finish(std::unexpected(std::move(placing.error())));
      // Kept in a member because the pipelines may take several polls, and the table must receive
      // the same material the words were computed from.
      placing_ = std::move(*placing);
      words_ = pipelines_ != nullptr ? frame_material_words(*resources_, *placing_) : std::vector<std::uint32_t>{};
      next_word_ = 0;
      phase_ = Phase::Pipelines;
    }
    if (phase_ == Phase::Pipelines) {
      for (; next_word_ < words_.size(); ++next_word_) {
        SceneEnsurePoll built = pipelines_->poll_material(words_[next_word_], waker);
        // The word index stays put while waiting: with two words and the second pending, the next
        // poll asks for the second only.
        if (!built) return std::nullopt;
        if (!*built) return finish(std::unexpected(to_render_error(built->error())));
      }
      const auto& held = materials_[next_];
      auto placed = resources_->table.upsert(resources_->material_rows, resources_->texture_handles, device_,
                                             held.lease, *placing_);
      placing_.reset();
      if (!placed) {
        if (!std::holds_alternative<TableFull>(placed.error())) return finish(std::unexpected(placed.error()));
        // If the third and fifth materials both find the table full, the third's error is the one
        // reported.
        if (!deferred_) deferred_ = placed.error();
        ++next_;
        phase_ = Phase::Next;
        continue;
      }
      colours_ = vertex_colours_ ? vertex_colours_() : PendingStep{};
      phase_ = Phase::Colours;
    }
    if (phase_ == Phase::Colours) {
      if (colours_) {
        auto made = colours_(waker);
        // The phase stays at Colours, so resuming does not write the row a second time.
        if (!made) return std::nullopt;
        colours_ = nullptr;
        if (!*made) return finish(std::move(*made));
      }
      const auto& held = materials_[next_];
      // Recorded last, so a failed colour step leaves the material without a new lease.
      leases_->materials[held.lease] = held.asset;
      ++next_;
      phase_ = Phase::Next;
    }
  }
}

std::expected<void, RenderError> upload_frame_materials(SceneMaterialResources& resources,
                                                        const vesk_gpu::Device& device, FrameAssetLeases& leases,
                                                        std::span<const scene::HeldAsset<material::Material>> materials) {
  // Nothing to await: the first poll answers.
  FrameMaterialUploads uploads(resources, device, leases, materials, nullptr, {});
  // No words and an empty colour step leave neither waiting return reachable, so an empty waker is
  // enough.
  auto answer = uploads.poll(vesk::Waker());
  if (!answer) vesk::fatal("material uploads without pipelines waited");
  return std::move(*answer);
}

}  // namespace vesk_render
