#pragma once
// Asking the cache ahead for a record's lines: for walks bound by the first touch of records that lie
// far apart, each asked for some way ahead of its turn.
#include <cstddef>

namespace vesk {

inline constexpr std::size_t kCacheLineBytes = 64;

// Every line holding a byte of the `size` bytes (at least one) from `first`, wherever the record
// starts within its first line.
inline void prefetch_lines(const void* first, std::size_t size) {
  const char* const begin = static_cast<const char*>(first);
  const char* const last = begin + size - 1;
  for (const char* at = begin; at < last; at += kCacheLineBytes) __builtin_prefetch(at);
  __builtin_prefetch(last);
}

}  // namespace vesk
