#include "framework/gpu_render/growable_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "framework/base/fatal.h"

namespace vesk_render {

namespace c = vesk_gpu::c;

std::uint64_t next_power_of_two(std::uint64_t n) { return n < 2 ? 1 : std::bit_ceil(n); }

namespace {

// WebGPU takes queue writes in whole 4-byte words only.
constexpr std::uint64_t kQueueWriteAlignment = 4;

std::uint64_t round_up_to_word(std::uint64_t n) {
  return (n + kQueueWriteAlignment - 1) / kQueueWriteAlignment * kQueueWriteAlignment;
}

}  // namespace

std::vector<ByteRange> diff_ranges(std::span<const std::byte> mirror, std::span<const std::byte> contents) {
  std::vector<ByteRange> ranges;
  for (std::uint64_t start = 0; start < contents.size(); start += diff_chunk_bytes) {
    const std::uint64_t end = std::min<std::uint64_t>(start + diff_chunk_bytes, contents.size());
    const bool changed =
        mirror.size() < end || std::memcmp(mirror.data() + start, contents.data() + start, end - start) != 0;
    if (!changed) continue;
    if (!ranges.empty() && start - (ranges.back().offset + ranges.back().length) < diff_merge_gap) {
      ranges.back().length = end - ranges.back().offset;
    } else {
      ranges.push_back({start, end - start});
    }
  }
  return ranges;
}

void GrowableBuffer::recreate(const vesk_gpu::Device& device, std::uint64_t size) {
  auto made = device.create_buffer({std::string(label_), usage_, size});
  // Dawn returns an error buffer (and reports the error to the device) rather than null; a null
  // buffer means the library itself is broken.
  if (!made) vesk::fatal("GrowableBuffer: " + made.error());
  if (buffer_) vesk_gpu::destroy(buffer_);
  buffer_ = *std::move(made);
  size_ = size;
}

bool GrowableBuffer::grow(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits, std::uint64_t needed) {
  if (needed <= size_) return false;
  std::uint64_t limit = limits.max_buffer_size;
  if ((usage_ & c::buffer_usage::Storage) != 0) limit = std::min(limit, limits.max_storage_buffer_binding_size);
  recreate(device, std::max(needed, std::min(next_power_of_two(needed), limit)));
  return true;
}

bool GrowableBuffer::write(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits, std::uint64_t offset,
                           std::span<const std::byte> bytes) {
  const bool recreated = grow(device, limits, offset + bytes.size());
  if (!bytes.empty()) device.write_buffer(buffer_, offset, bytes);
  return recreated;
}

void GrowableBuffer::reserve(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits, std::uint64_t needed) {
  if (grow(device, limits, needed)) mirror_.clear();
}

std::uint64_t GrowableBuffer::upload_diff(const vesk_gpu::Device& device, std::span<const std::byte> bytes) {
  // Queue writes must cover whole 4-byte words, so a range that ends the contents off a word
  // boundary is written padded with zeros; the buffer is made large enough to take that pad.
  const std::uint64_t padded_size = round_up_to_word(bytes.size());
  if (size_ < padded_size) {
    recreate(device, std::max(next_power_of_two(bytes.size()), padded_size));
    mirror_.clear();
  }
  // A mirror of the same length only needs the changed ranges copied in.
  const bool same_length = mirror_.size() == bytes.size();
  std::uint64_t written = 0;
  for (const ByteRange& range : diff_ranges(mirror_, bytes)) {
    const auto changed = bytes.subspan(range.offset, range.length);
    if (range.length % kQueueWriteAlignment == 0) {
      device.write_buffer(buffer_, range.offset, changed);
    } else {
      std::vector<std::byte> padded(round_up_to_word(range.length), std::byte{0});
      std::memcpy(padded.data(), changed.data(), changed.size());
      device.write_buffer(buffer_, range.offset, padded);
    }
    if (same_length) std::memcpy(mirror_.data() + range.offset, changed.data(), changed.size());
    written += range.length;
  }
  if (!same_length) mirror_.assign(bytes.begin(), bytes.end());
  return written;
}

}  // namespace vesk_render
