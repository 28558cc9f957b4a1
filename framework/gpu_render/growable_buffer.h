#pragma once
// A GPU buffer kept in step with CPU data: it grows to the next power of two of what is written
// (so it is recreated a logarithmic number of times) and never shrinks; recreating it drops the
// old buffer without copying its contents, so callers rebuild the bind groups that use it when a
// call reports it recreated. upload_diff keeps a CPU mirror of what it last wrote and writes only
// the 64-byte chunks that changed, merging ranges closer than 512 bytes into one queue write.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "framework/gpu/gpu.h"

namespace vesk_render {

struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  bool operator==(const ByteRange&) const = default;
};

inline constexpr std::uint64_t diff_chunk_bytes = 64;
inline constexpr std::uint64_t diff_merge_gap = 512;

// The ranges of `contents` that differ from `mirror`, chunk by chunk; a chunk the mirror does not
// reach to its end counts as changed, so an empty mirror gives one range over everything.
std::vector<ByteRange> diff_ranges(std::span<const std::byte> mirror, std::span<const std::byte> contents);

// The next power of two of `n` (1 below 2).
std::uint64_t next_power_of_two(std::uint64_t n);

class GrowableBuffer {
 public:
  // `label` must outlive the buffer (a literal).
  GrowableBuffer(std::string_view label, vesk_gpu::c::WGPUFlags usage) : label_(label), usage_(usage) {}

  // Writes `bytes` at `offset`, first growing the buffer when it is too small: to the next power
  // of two of the needed end, bounded by the device's buffer size limit (and, for storage, its
  // storage binding limit) but never below the needed end. True when it recreated the buffer.
  bool write(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits, std::uint64_t offset,
             std::span<const std::byte> bytes);
  // Replaces the contents with `bytes`, writing only the changed ranges; the bytes of the contents
  // written. A last range that ends off a 4-byte word is written with zeros up to the word's end,
  // past the contents (the buffer is sized to hold them); the count leaves that pad out.
  std::uint64_t upload_diff(const vesk_gpu::Device& device, std::span<const std::byte> bytes);
  // Grows as write does, writing nothing; a recreation clears the mirror.
  void reserve(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits, std::uint64_t needed);

  const vesk_gpu::BufferHandle& buffer() const { return buffer_; }
  std::uint64_t size() const { return size_; }
  std::string_view label() const { return label_; }

 private:
  bool grow(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits, std::uint64_t needed);
  void recreate(const vesk_gpu::Device& device, std::uint64_t size);

  std::vector<std::byte> mirror_;
  vesk_gpu::BufferHandle buffer_;
  std::uint64_t size_ = 0;
  std::string_view label_;
  vesk_gpu::c::WGPUFlags usage_;
};

}  // namespace vesk_render
