/*
 * Runs the upload as a state machine in which one poll falls through as many steps as can finish
 * and returns early only when something is pending or has failed. Everything a pending step needs
 * later lives in members, so the next poll resumes where the last one stopped. The order matters
 * because the later steps read what the earlier ones stored: the pipeline steps look at the
 * uploaded meshes, and the morph sets need their mesh.
 */
#include "framework/gpu_render/frame_renderer/frame_assets_upload.h"

#include "framework/base/fatal.h"
#include "framework/gpu_render/frame_renderer/frame_assets_pipelines.h"

namespace vesk_render {

// The device handle is kept by value, but leases and frame are held as pointers, so both must
// outlive the upload.
FrameAssetsUpload::FrameAssetsUpload(FrameAssetTargets targets, const vesk_gpu::Device& device,
                                     FrameAssetLeases& leases, const scene::SceneFrame& frame)
    : targets_(std::move(targets)), device_(device), leases_(&leases), frame_(&frame) {}

// Every answer of poll goes through here, success or error, so a further poll meets the fatal
// check.
std::optional<std::expected<void, RenderError>> FrameAssetsUpload::finish(std::expected<void, RenderError> answer) {
  step_ = Step::Finished;
  return answer;
}

PendingStep FrameAssetsUpload::morph_pipelines_step() {
  if (targets_.pipelines == nullptr) return [](const vesk::Waker&) { return std::optional(std::expected<void, RenderError>{}); };
  // The morph kinds, then their vertex-colour forms.
  auto kinds = std::make_shared<PendingStep>(ensure_morph_pipelines(*targets_.pipelines, targets_.group1.layouts.fits));
  // Left empty until the morph kinds are done, because ensure_vertex_colour_pipelines reads the
  // known kinds and the flag when it is called.
  auto colours = std::make_shared<PendingStep>();
  return [this, kinds, colours](const vesk::Waker& waker) -> std::optional<std::expected<void, RenderError>> {
    // The kinds step also marks the phase. It is cleared once it has answered, since polling an
    // answered sequence is fatal, and later polls go straight to the colours step.
    if (*kinds) {
      auto made = (*kinds)(waker);
      if (!made) return std::nullopt;
      *kinds = nullptr;
      if (!*made) return made;
      *colours = ensure_vertex_colour_pipelines(*targets_.pipelines, any_vertex_colours(),
                                                targets_.vertex_colour_pipelines_made);
    }
    return (*colours)(waker);
  };
}

// Looks at every stored mesh, not just those of this frame, and stops at the first one with vertex
// colours.
bool FrameAssetsUpload::any_vertex_colours() {
  for (const auto& [id, index] : targets_.meshes.mesh_keys) {
    if (targets_.meshes.store.has_vertex_colors(index)) return true;
  }
  return false;
}

std::optional<std::expected<void, RenderError>> FrameAssetsUpload::poll(const vesk::Waker& waker) {
  if (step_ == Step::Finished) vesk::fatal("the frame asset upload was polled after it answered");
  if (step_ == Step::Start) {
    evict_frame_textures(targets_.materials, *leases_, frame_->materials);
    textures_.emplace(targets_.materials, device_, *leases_, frame_->textures, texture_sampling_usage(frame_->materials));
    step_ = Step::Textures;
  }
  if (step_ == Step::Textures) {
    auto uploaded = textures_->poll(waker);
    if (!uploaded) return std::nullopt;
    if (!*uploaded) return finish(std::move(*uploaded));
    // Runs in the same poll that finishes the textures and without waiting. The step changes
    // before the next pending return, so the mesh lists are uploaded once.
    if (auto meshes = upload_frame_mesh_lists(targets_.meshes, device_, *leases_, *frame_); !meshes) {
      return finish(std::unexpected(meshes.error()));
    }
    // Built after the mesh upload so that any_vertex_colours sees the meshes that have just
    // arrived.
    if (targets_.pipelines != nullptr) {
      colours_ = ensure_vertex_colour_pipelines(*targets_.pipelines, any_vertex_colours(),
                                                targets_.vertex_colour_pipelines_made);
    }
    step_ = Step::Meshes;
  }
  if (step_ == Step::Meshes) {
    if (colours_) {
      auto made = colours_(waker);
      if (!made) return std::nullopt;
      colours_ = nullptr;
      if (!*made) return finish(std::move(*made));
    }
    step_ = Step::Morphs;
  }
  if (step_ == Step::Morphs) {
    // The index is a member, so a pending poll returns to the same morph set; it advances once
    // that set is uploaded or skipped.
    for (; next_morph_ < frame_->morph_sets.size(); ++next_morph_) {
      const auto& held = frame_->morph_sets[next_morph_];
      if (!held.asset || lease_is_current(leases_->morph_sets, held.lease, held.asset)) continue;
      // An empty step means this set has not been started, so the mesh check runs once for each
      // set and not on every poll.
      if (!morph_pipelines_) {
        // The mesh first: a set for a mesh never uploaded fails before anything is built for it.
        if (auto mesh = frame_morph_set_mesh(targets_.meshes, held.lease); !mesh) {
          return finish(std::unexpected(std::move(mesh.error())));
        }
        morph_pipelines_ = morph_pipelines_step();
      }
      auto made = morph_pipelines_(waker);
      if (!made) return std::nullopt;
      // Cleared so that the next set starts with its own mesh check and a fresh step; morph kinds
      // already known by then are not prepared again.
      morph_pipelines_ = nullptr;
      if (!*made) return finish(std::move(*made));
      if (auto packed = upload_frame_morph_set(targets_.meshes, device_, targets_.limits, targets_.group1, *leases_, held);
          !packed) {
        return finish(std::move(packed));
      }
    }
    // Has to come before the material uploads, which work on the same leases: here a lease that is
    // not current still shows that the material is new or changed.
    for (const auto& held : frame_->materials) {
      if (held.asset && !lease_is_current(leases_->materials, held.lease, held.asset)) {
        targets_.meshes.cascades_rendered = false;
      }
    }
    // A callback rather than a finished step, so the stored meshes and known kinds are read when
    // it is called. It stays empty when there are no pipelines.
    std::function<PendingStep()> vertex_colours;
    if (targets_.pipelines != nullptr) {
      vertex_colours = [this] {
        return ensure_vertex_colour_pipelines(*targets_.pipelines, any_vertex_colours(),
                                              targets_.vertex_colour_pipelines_made);
      };
    }
    materials_.emplace(targets_.materials, device_, *leases_, frame_->materials, targets_.pipelines,
                       std::move(vertex_colours));
    step_ = Step::Materials;
  }
  auto placed = materials_->poll(waker);
  if (!placed) return std::nullopt;
  return finish(std::move(*placed));
}

FrameAssetsUpload frame_assets_upload(FrameAssetTargets targets, const vesk_gpu::Device& device,
                                      FrameAssetLeases& leases, const scene::SceneFrame& frame) {
  return FrameAssetsUpload(std::move(targets), device, leases, frame);
}

}  // namespace vesk_render
