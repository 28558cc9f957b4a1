/*
 * Decides for each keyed draw stream whether to record it straight into the pass or to replay a
 * stored bundle. The recorder is first run against a hasher, and the resulting signature is
 * compared with the one stored under the key. A stream that holds still is captured in a
 * DrawRecorder, replayed into a bundle encoder and kept until its signature changes.
 */
#include "framework/gpu_render/render_bundle/bundle_cache.h"

#include "framework/base/fatal.h"
#include "framework/gpu_render/render_bundle/draw_recorder.h"

namespace vesk_render {
namespace {

// Holds the cache for one draw; a draw from inside a recorder finds it held.
class BundleCacheBorrow {
 public:
  explicit BundleCacheBorrow(bool& borrowed) : borrowed_(borrowed) {
    if (borrowed_) {
      vesk::fatal(
          "BundleCache: the bundle cache is already borrowed; record nested draws in the outer recorder instead of "
          "calling BundleCache::draw from inside it");
    }
    borrowed_ = true;
  }
  // Releases the flag on each return path of BundleCache::draw; copying is deleted so that one
  // borrow is released once.
  ~BundleCacheBorrow() { borrowed_ = false; }
  BundleCacheBorrow(const BundleCacheBorrow&) = delete;
  BundleCacheBorrow& operator=(const BundleCacheBorrow&) = delete;

 private:
  bool& borrowed_;
};

vesk_gpu::RenderBundleHandle build_scene_bundle(const vesk_gpu::Device& device, const PassAttachments& attachments,
                                                DrawRecording record) {
  if (attachments.colors.size() > bundle_color_targets_max) {
    vesk::fatal("BundleCache: a render bundle takes at most 8 colour targets; draw passes with more directly");
  }
  DrawRecorder recorder;
  record(recorder);
  // Depth written, stencil only read: the bundle then runs in any pass of these formats.
  vesk_gpu::RenderBundleEncoder encoder = device.create_render_bundle_encoder({
      .label = "scene-bundle",
      .color_formats = attachments.colors,
      .depth_stencil_format = attachments.depth,
      .sample_count = attachments.sample_count,
      .depth_read_only = false,
      .stencil_read_only = true,
  });
  recorder.replay(encoder);
  return encoder.finish("scene-bundle");
}

}  // namespace

const BundleCache::Entry* BundleCache::entry(std::string_view key) const {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

void BundleCache::draw(std::string_view key, const vesk_gpu::Device& device, const PassAttachments& attachments,
                       vesk_gpu::RenderPass& pass, DrawRecording record) {
  BundleCacheBorrow borrow(borrowed_);
  RenderPassSink direct(pass);
  if (!enabled) {
    record(direct);
    return;
  }
  DrawSignature hasher;
  hasher.write_attachments(attachments);
  // The recorder may run a second time below, for the pass or for the bundle, so it must issue the
  // same draws each time within one call.
  record(hasher);
  const std::uint64_t signature = hasher.finish();

  auto found = entries_.find(key);
  if (found == entries_.end()) found = entries_.emplace(std::string(key), Entry{.signature = signature, .bundle = {}, .stable_frames = 0}).first;
  Entry& entry = found->second;
  // A changed stream restarts at 0 and a new key counts its first draw as 1. A new key thus builds
  // on its second draw, and a changed stream on its third with the new signature.
  if (entry.signature != signature) {
    entry.bundle.reset();
    entry.signature = signature;
    entry.stable_frames = 0;
    record(direct);
    return;
  }
  ++entry.stable_frames;
  if (!entry.bundle) {
    if (entry.stable_frames < 2) {
      record(direct);
      return;
    }
    // Errors of the creation or the finish reach the device's error capture; whatever object
    // the device returned is kept (and replays nothing).
    entry.bundle = build_scene_bundle(device, attachments, record);
    ++built;
  }
  // The call that builds a bundle also executes it, so it raises both counters.
  pass.execute_bundles(std::span(&entry.bundle, 1));
  ++executed;
}

}  // namespace vesk_render
