#pragma once
// Accessor decoding: every typed array of an import (positions, indices, animation keys, ...) is
// read here into flat 32-bit floats or unsigned integers, with sparse substitution applied. The
// callers check element types and counts; this guarantees only that the numbers are the file's.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/import_buffers.h"

namespace vesk_assets::gltf {

// An accessor holds at most this many values (elements x components), tested before allocating.
inline constexpr std::uint64_t kAccessorValueLimit = std::uint64_t{1} << 28;

enum class ComponentKind : std::uint8_t { I8, U8, I16, U16, U32, F32 };

// "I8", "U8", ... as messages print them.
std::string_view component_kind_name(ComponentKind kind);
std::size_t component_width(ComponentKind kind);
// 5120..5126 without 5124; anything else is no kind.
std::optional<ComponentKind> component_kind_from_code(std::uint32_t code);

struct AccessorLayout {
  std::size_t components = 0;
  std::size_t rows = 0;           // per column; components for vectors and scalars
  std::size_t column_stride = 0;  // matrix columns start on 4-byte boundaries
  std::size_t element_size = 0;
  ComponentKind kind = ComponentKind::F32;
  bool operator==(const AccessorLayout&) const = default;
};

struct ComponentOffset {
  std::size_t offset = 0;  // from the element's start
  std::size_t width = 0;
  bool operator==(const ComponentOffset&) const = default;
};

template <class T>
struct AccessorValues {
  std::vector<T> values;  // element by element, components in order (columns first for matrices)
  std::size_t components = 0;
  bool operator==(const AccessorValues&) const = default;
};

const Accessor* find_accessor(const Root& root, Index accessor);
std::expected<std::reference_wrapper<const Accessor>, GltfError> lookup_accessor(const Root& root, Index accessor);
// Component type, then type, then the value limit; failures name `index`.
std::expected<AccessorLayout, GltfError> accessor_layout(const Accessor& accessor, Index index);
std::vector<ComponentOffset> accessor_component_offsets(const AccessorLayout& layout);

// One component's little-endian bytes (at least its width) as a number.
float convert_component_f32(ComponentKind kind, bool normalized, const std::uint8_t* bytes);
// Only for U8, U16 and U32: zero-extended.
std::uint32_t convert_component_u32(ComponentKind kind, const std::uint8_t* bytes);

// The kind of the sparse indices, which must be unsigned.
std::expected<ComponentKind, GltfError> sparse_index_kind(const Sparse& sparse, Index accessor);

std::expected<AccessorValues<float>, GltfError> read_accessor_f32(const Root& root, const ResolvedBuffers& buffers,
                                                                  Index accessor);
std::expected<AccessorValues<std::uint32_t>, GltfError> read_accessor_u32(const Root& root,
                                                                          const ResolvedBuffers& buffers,
                                                                          Index accessor);

}  // namespace vesk_assets::gltf

template <>
struct fmt::formatter<vesk_assets::gltf::ComponentKind> : fmt::formatter<std::string_view> {
  auto format(vesk_assets::gltf::ComponentKind kind, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_assets::gltf::component_kind_name(kind), ctx);
  }
};
