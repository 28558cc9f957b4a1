#pragma once
// The renderer's draw statistics of a frame, and the shared cell they travel back in: the scene
// encode writes a report for every frame it draws, the GPU culling readback adds what it drew, and
// the extraction system publishes the cell's last record before it extracts the next frame.
#include <array>
#include <cstdint>
#include <mutex>

#include "framework/base/type_identity.h"

namespace vesk_render::scene {

struct SceneDrawStats {
  std::uint64_t triangles = 0;
  std::uint64_t skinned_bytes_uploaded = 0;
  std::uint64_t bytes_uploaded = 0;
  // The draw preparation's per-frame counters in its own order, from draw entries to pipelines.
  std::array<std::uint32_t, 11> preparation{};
  std::uint32_t bundle_executions = 0;
  std::uint32_t bundles_built = 0;
  std::uint32_t missing_baked_draws = 0;
  friend bool operator==(const SceneDrawStats&, const SceneDrawStats&) = default;
};
static_assert(sizeof(SceneDrawStats) == 80, "a u64 total, two u64, fourteen u32");

// What the GPU culling adds to a report that drew through it.
struct CullingContribution {
  bool present = false;
  std::uint32_t culled_instances = 0;
  std::uint64_t culled_triangles = 0;
  friend bool operator==(const CullingContribution&, const CullingContribution&) = default;
};

struct SceneStatsRecord {
  CullingContribution culling;
  SceneDrawStats report;
  friend bool operator==(const SceneStatsRecord&, const SceneStatsRecord&) = default;
};

// Every operation takes the lock for one copy. A failure on the render side cannot leave it held:
// nothing runs under it but the copy.
class SceneStatsCell {
 public:
  // A report whose fourth preparation counter is zero drew nothing through the culling, so it also
  // clears the culling contribution.
  void store_report(const SceneDrawStats& report) {
    const std::lock_guard lock(mutex_);
    record_.report = report;
    if (report.preparation[3] == 0) record_.culling.present = false;
  }
  void store_culling(std::uint32_t culled_instances, std::uint64_t culled_triangles) {
    const std::lock_guard lock(mutex_);
    record_.culling = {true, culled_instances, culled_triangles};
  }
  // The all-zero record: no report, no culling.
  void clear() {
    const std::lock_guard lock(mutex_);
    record_ = {};
  }
  SceneStatsRecord read() const {
    const std::lock_guard lock(mutex_);
    return record_;
  }

 private:
  mutable std::mutex mutex_;
  SceneStatsRecord record_;
};

}  // namespace vesk_render::scene

template <>
struct vesk::TypeName<vesk_render::scene::SceneDrawStats> : vesk::NamedAs<"vesk_render::scene::SceneDrawStats"> {};
