/*
 * Keeps bind groups between frames in buckets under a 64-bit digest and hands a stored one back
 * when the same bindings are asked for again. get_or_create hashes the request, compares it in
 * full with the entries of its bucket, and on a miss creates a group and stores it with references
 * to what it binds. find and insert work on the same buckets with a digest the caller supplies and
 * compare nothing further. The operations that touch the buckets hold a Borrow meanwhile, and
 * end_frame advances the counter by which unused entries age out.
 */
#include "framework/gpu_render/bind_cache.h"

#include <atomic>

#include "framework/base/fatal.h"
#include "framework/base/hash.h"
#include "framework/gpu_render/gpu_accounting.h"
#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {
namespace {

template <class Handle>
std::uint64_t bind_cache_identity(const Handle& handle) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle.get()));
}

// The whole-size marker becomes an absent size for the digest, the comparison and the stored entry
// alike, so the three agree on which ranges are equal.
std::optional<std::uint64_t> bind_cache_size_of(const vesk_gpu::BufferRange& range) {
  if (range.size == vesk_gpu::c::WGPU_WHOLE_SIZE) return std::nullopt;
  return range.size;
}

// The entry must not hold a TextureViewArray, for which the last std::get would throw.
// get_or_create has returned before this point for such a request, since it has no digest.
RetainedBindEntry bind_cache_retain(const BindRequestEntry& entry) {
  RetainedBindEntry kept{.binding = entry.binding};
  if (const auto* buffer = std::get_if<vesk_gpu::BufferRange>(&entry.resource)) {
    kept.resource = buffer->buffer;
    kept.offset = buffer->offset;
    kept.size = bind_cache_size_of(*buffer);
  } else if (const auto* sampler = std::get_if<vesk_gpu::SamplerHandle>(&entry.resource)) {
    kept.resource = *sampler;
  } else {
    kept.resource = std::get<vesk_gpu::TextureViewHandle>(entry.resource);
  }
  return kept;
}

// Tells apart requests that share a digest. Entries are compared position by position, so the same
// bindings in another order count as a different request. Entries stored by insert carry layout id
// 0 and so never match a layout from create_bind_layout, whose ids start at 1.
bool bind_cache_matches(const BindCacheEntry& cached, const BindLayout& layout,
                        std::span<const BindRequestEntry> entries) {
  if (cached.layout_id != layout.id || cached.layout.get() != layout.handle.get()) return false;
  if (cached.entries.size() != entries.size()) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RetainedBindEntry& kept = cached.entries[i];
    const BindRequestEntry& asked = entries[i];
    if (kept.binding != asked.binding) return false;
    const bool same = std::visit(
        [&kept](const auto& resource) {
          using T = std::decay_t<decltype(resource)>;
          if constexpr (std::is_same_v<T, vesk_gpu::BufferRange>) {
            const auto* buffer = std::get_if<vesk_gpu::BufferHandle>(&kept.resource);
            return buffer != nullptr && buffer->get() == resource.buffer.get() && kept.offset == resource.offset &&
                   kept.size == bind_cache_size_of(resource);
          } else if constexpr (std::is_same_v<T, TextureViewArray>) {
            return false;
          } else {
            const auto* handle = std::get_if<T>(&kept.resource);
            return handle != nullptr && handle->get() == resource.get();
          }
        },
        asked.resource);
    if (!same) return false;
  }
  return true;
}

vesk_gpu::BindGroupHandle bind_cache_create(const vesk_gpu::Device& device, std::string_view label,
                                            const BindLayout& layout, std::span<const BindRequestEntry> entries) {
  std::vector<vesk_gpu::BindEntry> plain;
  plain.reserve(entries.size());
  for (const BindRequestEntry& entry : entries) {
    std::visit(
        [&](const auto& resource) {
          using T = std::decay_t<decltype(resource)>;
          if constexpr (std::is_same_v<T, TextureViewArray>) {
            // Three views at binding 4 become plain entries 4, 5 and 6, so the list can grow past
            // the reserved size.
            for (std::size_t i = 0; i < resource.views.size(); ++i) {
              plain.push_back({entry.binding + static_cast<std::uint32_t>(i), resource.views[i]});
            }
          } else {
            plain.push_back({entry.binding, resource});
          }
        },
        entry.resource);
  }
  return create_bind_group_from_entries(device, label, layout.handle, plain);
}

}  // namespace

BindLayout create_bind_layout(const vesk_gpu::Device& device, const vesk_gpu::BindGroupLayoutDescriptor& descriptor) {
  // Relaxed order is enough: the ids need only be distinct, and no other data is published through
  // the counter.
  static std::atomic<std::uint64_t> next_id{1};
  return {device.create_bind_group_layout(descriptor), next_id.fetch_add(1, std::memory_order_relaxed)};
}

// One set of counters per thread, shared by the caches used on it, so live_entries is a sum over
// them.
BindCacheStats& bind_cache_stats() {
  thread_local BindCacheStats stats;
  return stats;
}

std::optional<std::uint64_t> bind_request_digest(std::uint64_t layout_id, std::span<const BindRequestEntry> entries) {
  vesk::SipHash13 hasher(0, 0);
  hasher.write_u64(layout_id);
  for (const BindRequestEntry& entry : entries) {
    hasher.write_u32(entry.binding);
    const std::byte tag[1] = {std::byte{0}};
    if (const auto* buffer = std::get_if<vesk_gpu::BufferRange>(&entry.resource)) {
      hasher.write(std::span(tag));
      hasher.write_u64(bind_cache_identity(buffer->buffer));
      hasher.write_u64(buffer->offset);
      const std::optional<std::uint64_t> size = bind_cache_size_of(*buffer);
      // The presence word keeps an open-ended range apart from one with an explicit size.
      hasher.write_u64(size ? 1 : 0);
      if (size) hasher.write_u64(*size);
    } else if (const auto* sampler = std::get_if<vesk_gpu::SamplerHandle>(&entry.resource)) {
      const std::byte sampler_tag[1] = {std::byte{1}};
      hasher.write(std::span(sampler_tag));
      hasher.write_u64(bind_cache_identity(*sampler));
    } else if (const auto* view = std::get_if<vesk_gpu::TextureViewHandle>(&entry.resource)) {
      const std::byte view_tag[1] = {std::byte{2}};
      hasher.write(std::span(view_tag));
      hasher.write_u64(bind_cache_identity(*view));
    } else {
      return std::nullopt;
    }
  }
  return hasher.finish();
}

BindCache::Borrow::Borrow(BindCache& cache) : cache_(cache) {
  if (cache_.borrowed_) vesk::fatal("BindCache: the bind cache is already borrowed");
  cache_.borrowed_ = true;
}

// The borrow ends on return, but the pointer leads into the bucket's vector: a later insert under
// the same digest, or an eviction, can leave it dangling.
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
  ++bind_cache_stats().live_entries;
}

vesk_gpu::BindGroupHandle BindCache::get_or_create(const vesk_gpu::Device& device, std::string_view label,
                                                   const BindLayout& layout,
                                                   std::span<const BindRequestEntry> entries) {
  // drop_if runs under this borrow and takes none itself; calling find, insert or end_frame from
  // here would be fatal.
  Borrow borrow(*this);
  BindCacheStats& stats = bind_cache_stats();
  const std::optional<std::uint64_t> digest = bind_request_digest(layout.id, entries);
  if (!digest) {
    ++stats.bypassed;
    return bind_cache_create(device, label, layout, entries);
  }
  if (auto it = entries_.find(*digest); it != entries_.end()) {
    for (BindCacheEntry& cached : it->second) {
      if (!bind_cache_matches(cached, layout, entries)) continue;
      cached.last_used = frame_;
      ++stats.hits;
      return cached.group;
    }
  }
  vesk_gpu::BindGroupHandle group = bind_cache_create(device, label, layout, entries);
  ++stats.misses;
  BindCacheEntry made{.group = group, .last_used = frame_, .layout = layout.handle, .layout_id = layout.id};
  made.entries.reserve(entries.size());
  for (const BindRequestEntry& entry : entries) made.entries.push_back(bind_cache_retain(entry));
  // The sweep comes before the new entry goes in, and the bucket is looked up afresh afterwards
  // because the sweep may have erased it. When all entries were used in this frame nothing is
  // dropped, so the count can pass the threshold.
  if (entry_count_ >= bind_cache_sweep_threshold) {
    drop_if([this](const BindCacheEntry& e) { return e.last_used < frame_; });
  }
  entries_[*digest].push_back(std::move(made));
  ++entry_count_;
  ++gpu_accounting().live_objects;
  ++stats.live_entries;
  return group;
}

// Removes the entries for which stale holds and the buckets left empty, then lowers the three
// counts that storing an entry raised. The caller must hold the borrow.
void BindCache::drop_if(auto&& stale) {
  std::size_t evicted = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    evicted += std::erase_if(it->second, stale);
    it = it->second.empty() ? entries_.erase(it) : std::next(it);
  }
  entry_count_ -= evicted;
  gpu_accounting().live_objects -= static_cast<std::int64_t>(evicted);
  bind_cache_stats().live_entries -= static_cast<std::int64_t>(evicted);
}

void BindCache::end_frame() {
  Borrow borrow(*this);
  ++frame_;
  // An entry last used at 10 stays when the counter reaches 18, since 10 + 8 is not below 18, and
  // goes when it reaches 19.
  drop_if([this](const BindCacheEntry& e) { return e.last_used + 8 < frame_; });
}

}  // namespace vesk_render
