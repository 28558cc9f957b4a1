#include "framework/gpu_render/bind_cache.h"

#include "framework/base/fatal.h"
#include "framework/gpu_render/gpu_accounting.h"

namespace vesk_render {

BindCache::Borrow::Borrow(BindCache& cache) : cache_(cache) {
  if (cache_.borrowed_) vesk::fatal("BindCache: the bind cache is already borrowed");
  cache_.borrowed_ = true;
}

const vesk_gpu::BindGroupHandle* BindCache::find(std::uint64_t digest) {
  Borrow borrow(*this);
  auto it = entries_.find(digest);
  if (it == entries_.end() || it->second.empty()) return nullptr;
  it->second.front().last_used = frame_;
  return &it->second.front().group;
}

void BindCache::insert(std::uint64_t digest, vesk_gpu::BindGroupHandle group) {
  Borrow borrow(*this);
  entries_[digest].push_back({std::move(group), frame_});
  ++entry_count_;
  ++gpu_accounting().live_objects;
}

void BindCache::end_frame() {
  Borrow borrow(*this);
  ++frame_;
  std::size_t evicted = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    evicted += std::erase_if(it->second, [&](const BindCacheEntry& e) { return e.last_used + 8 < frame_; });
    it = it->second.empty() ? entries_.erase(it) : std::next(it);
  }
  entry_count_ -= evicted;
  gpu_accounting().live_objects -= static_cast<std::int64_t>(evicted);
}

}  // namespace vesk_render
