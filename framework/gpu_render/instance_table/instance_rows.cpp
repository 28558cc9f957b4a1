/*
 * Builds the frame's deduplicated table by hashing each entry's raw words and handing back a row
 * index, and exposes row lists as plain bytes without copying, so those spans last only as long as
 * the rows they view.
 */
#include "framework/gpu_render/instance_table/instance_rows.h"

#include <cstring>
#include <string_view>

#include "framework/base/hash.h"

namespace vesk_render {

std::size_t InstanceTableEntryHash::operator()(const InstanceTableEntry& entry) const noexcept {
  // The words as their 32 little-endian bytes.
  std::array<char, sizeof(InstanceTableEntry)> bytes{};
  std::memcpy(bytes.data(), entry.words.data(), bytes.size());
  return static_cast<std::size_t>(vesk::fnv1a_64(std::string_view(bytes.data(), bytes.size())));
}

std::uint32_t InstanceTable::intern(const InstanceTableEntry& entry) {
  const auto next = static_cast<std::uint32_t>(entries.size());
  // The candidate row is the current entry count, so a new entry's map value matches its position
  // in the list; a repeat keeps its first row.
  const auto [at, inserted] = rows.try_emplace(entry, next);
  if (inserted) entries.push_back(entry);
  return at->second;
}

void InstanceTable::clear() {
  entries.clear();
  rows.clear();
  morph_weights.clear();
}

std::span<const std::byte> row_bytes(std::span<const GpuInstance> rows) { return std::as_bytes(rows); }
std::span<const std::byte> row_bytes(std::span<const SkinnedInstanceRow> rows) { return std::as_bytes(rows); }
std::span<const std::byte> row_bytes(std::span<const vesk_math::Mat4> rows) { return std::as_bytes(rows); }

}  // namespace vesk_render
