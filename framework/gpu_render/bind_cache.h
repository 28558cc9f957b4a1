#pragma once
// Bind groups kept between frames under a digest of what they bind, aged by the frame counter:
// an entry last used in frame f is evicted at the end of frame f + 9. Single-threaded: the
// rendering thread owns the cache, and a borrow flag (not a lock) catches a second use while one
// is in progress, which is a programming error.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "framework/gpu/gpu.h"

namespace vesk_render {

struct BindCacheEntry {
  vesk_gpu::BindGroupHandle group;
  std::uint64_t last_used = 0;  // the frame number
};

class BindCache {
 public:
  // Holds the cache for one operation; a second borrow while one lives stops the program.
  class Borrow {
   public:
    explicit Borrow(BindCache& cache);
    ~Borrow() { cache_.borrowed_ = false; }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;

   private:
    BindCache& cache_;
  };

  // The first group stored under `digest`, stamped with the current frame; null when none is.
  const vesk_gpu::BindGroupHandle* find(std::uint64_t digest);
  // Stores a group under `digest`, stamped with the current frame.
  void insert(std::uint64_t digest, vesk_gpu::BindGroupHandle group);
  // Advances the frame counter and evicts the entries not used in the last nine frames.
  void end_frame();

  std::size_t entry_count() const { return entry_count_; }
  std::uint64_t frame() const { return frame_; }

 private:
  std::unordered_map<std::uint64_t, std::vector<BindCacheEntry>> entries_;
  std::size_t entry_count_ = 0;
  std::uint64_t frame_ = 0;
  bool borrowed_ = false;
};

}  // namespace vesk_render
