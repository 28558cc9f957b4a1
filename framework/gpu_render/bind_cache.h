#pragma once
// Bind groups kept between frames under a digest of what they bind, aged by the frame counter:
// an entry last used in frame f is evicted at the end of frame f + 9. Single-threaded: the
// rendering thread owns the cache, and a borrow flag (not a lock) catches a second use while one
// is in progress, which is a programming error.
//
// `get_or_create` serves whole requests (a layout and its entries) from the same store: Dawn
// gives its objects no ids, so a layout carries one given when it was made (`BindLayout`), and a
// resource is known by its object's address, which cannot be reused while the cache holds a
// reference to it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "framework/gpu/gpu.h"

namespace vesk_render {

// A bind-group layout with the id it was given at creation; copies share the id.
struct BindLayout {
  vesk_gpu::BindGroupLayoutHandle handle;
  std::uint64_t id = 0;
};
// The layout, with the next id of the process.
BindLayout create_bind_layout(const vesk_gpu::Device& device, const vesk_gpu::BindGroupLayoutDescriptor& descriptor);

// Views bound as one binding array: element i at binding + i. Never cached.
struct TextureViewArray {
  std::vector<vesk_gpu::TextureViewHandle> views;
};
using BindRequestResource =
    std::variant<vesk_gpu::BufferRange, vesk_gpu::SamplerHandle, vesk_gpu::TextureViewHandle, TextureViewArray>;
struct BindRequestEntry {
  std::uint32_t binding = 0;
  BindRequestResource resource = {};
};

// One entry as the cache keeps it: the resource held alive, and for a buffer its range, the size
// absent when the request left it to the end of the buffer.
struct RetainedBindEntry {
  std::uint32_t binding = 0;
  std::variant<vesk_gpu::BufferHandle, vesk_gpu::SamplerHandle, vesk_gpu::TextureViewHandle> resource = {};
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> size = {};
};

struct BindCacheEntry {
  vesk_gpu::BindGroupHandle group;
  std::uint64_t last_used = 0;  // the frame number
  // Set by get_or_create, which compares them on a digest match; find and insert leave them empty.
  vesk_gpu::BindGroupLayoutHandle layout = {};
  std::uint64_t layout_id = 0;
  std::vector<RetainedBindEntry> entries = {};
};

// What the cache did on the rendering thread, for the renderer's diagnostics.
struct BindCacheStats {
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  std::uint64_t bypassed = 0;
  std::int64_t live_entries = 0;
};
BindCacheStats& bind_cache_stats();

// The cache sweeps before an insert once it holds this many entries.
inline constexpr std::size_t bind_cache_sweep_threshold = 4096;

// SipHash-1-3 under (0, 0) of the layout id and each entry (binding, kind tag, resource identity,
// and for a buffer its offset and size); none when an entry is not cacheable.
std::optional<std::uint64_t> bind_request_digest(std::uint64_t layout_id, std::span<const BindRequestEntry> entries);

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
  // A bind group binding exactly `entries` under `layout`: the cached one when an equal request
  // made it (its label is the first request's), else a new one, kept unless an entry is an array.
  // A miss at the sweep threshold first drops every entry not used in the current frame.
  vesk_gpu::BindGroupHandle get_or_create(const vesk_gpu::Device& device, std::string_view label,
                                          const BindLayout& layout, std::span<const BindRequestEntry> entries);
  // Advances the frame counter and evicts the entries not used in the last nine frames.
  void end_frame();

  std::size_t entry_count() const { return entry_count_; }
  std::uint64_t frame() const { return frame_; }

 private:
  void drop_if(auto&& stale);

  std::unordered_map<std::uint64_t, std::vector<BindCacheEntry>> entries_;
  std::size_t entry_count_ = 0;
  std::uint64_t frame_ = 0;
  bool borrowed_ = false;
};

}  // namespace vesk_render
