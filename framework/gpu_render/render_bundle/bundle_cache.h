#pragma once
// The scene pass's render bundles: an unchanged opaque or depth-prepass stream is replayed with
// one execute instead of being recorded draw by draw. Every frame the recorder runs once against
// a signature; a bundle is built only once the same signature came on consecutive frames (so a
// stream that changes every frame, such as one that follows the camera, never builds one that is
// never reused) and is replayed for as long as the signature holds.
//
// Keys in use: "opaque" (the forward pass) and "prepass", "prepass-late", "prepass-motion",
// "prepass-motion-late" (the depth prepass). Single-threaded: the frame's encoding thread.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/render_bundle/draw_signature.h"
#include "framework/gpu_render/render_bundle/draw_sink.h"

namespace vesk_render {

// The most colour targets a bundle encoder takes.
inline constexpr std::size_t bundle_color_targets_max = 8;

// A borrowed recorder: the callable must outlive the call it is passed to.
class DrawRecording {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, DrawRecording> && std::is_invocable_v<F&, DrawSink&>)
  DrawRecording(F&& record)  // NOLINT: taken implicitly from any recorder
      : object_(const_cast<void*>(static_cast<const void*>(&record))),
        call_([](void* object, DrawSink& sink) { (*static_cast<std::remove_reference_t<F>*>(object))(sink); }) {}
  void operator()(DrawSink& sink) const { call_(object_, sink); }

 private:
  void* object_;
  void (*call_)(void*, DrawSink&);
};

class BundleCache {
 public:
  struct Entry {
    std::uint64_t signature = 0;
    vesk_gpu::RenderBundleHandle bundle;  // empty: none built for this signature yet
    std::uint32_t stable_frames = 0;
  };

  // Records `record`'s draws into `pass`, directly or by replaying the bundle kept under `key`.
  // Calling it again from inside a recorder stops the program; so does a bundle for more than
  // eight colour targets.
  void draw(std::string_view key, const vesk_gpu::Device& device, const PassAttachments& attachments,
            vesk_gpu::RenderPass& pass, DrawRecording record);

  // The draw preparation clears both at the start of every frame.
  void reset_counters() {
    executed = 0;
    built = 0;
  }
  const Entry* entry(std::string_view key) const;
  std::size_t entry_count() const { return entries_.size(); }

  // False: every call records straight into the pass (set when the scene pass is made).
  bool enabled = true;
  // Bundle executions and builds since the counters were last reset.
  std::uint32_t executed = 0;
  std::uint32_t built = 0;

 private:
  std::map<std::string, Entry, std::less<>> entries_;
  bool borrowed_ = false;
};

}  // namespace vesk_render
