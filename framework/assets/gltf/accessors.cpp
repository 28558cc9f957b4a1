/*
 * Reads glTF accessors into flat arrays of float or uint32. A read goes through lookup_accessor
 * and accessor_layout, which check the index, component type, shape and size, then tests the dense
 * byte range, fills the output and lays the sparse replacements over it. Conversion is chosen once
 * for each call to read_elements through with_kind, not once for each component. Range checks
 * happen in read_accessor_as before any element is touched; read_elements and the converters trust
 * the pointers they get. Every failure is returned as a GltfError, and a half-filled result is
 * never handed out.
 */
#include "framework/assets/gltf/accessors.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "framework/base/little_endian.h"
#include "framework/text/quoted_text.h"

namespace vesk_assets::gltf {

namespace accessors_detail {

GltfError accessor_error(Index accessor, std::string reason) {
  return GltfError{errors::Accessor{accessor, std::move(reason)}};
}

// a * b + c, or nothing when it does not fit 64 bits.
std::optional<std::uint64_t> checked_mul_add(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  std::uint64_t product = 0;
  std::uint64_t sum = 0;
  // Both steps are checked, since offsets and counts come from the file and a wrapped result could
  // look like a small valid offset.
  if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) return std::nullopt;
  return sum;
}

// Whether `width` bytes at `offset` lie inside `size` bytes.
bool fits(std::optional<std::uint64_t> offset, std::uint64_t width, std::uint64_t size) {
  // Subtracts instead of adding offset and width, which could wrap. The first comparison keeps the
  // subtraction from going below zero: offset 36 and width 12 fit into 48 bytes but not into 47.
  // An empty offset, left by an overflow, never fits.
  return offset && *offset <= size && width <= size - *offset;
}

std::uint16_t load_u16(const std::uint8_t* bytes) { return vesk::load_le<std::uint16_t>(bytes); }
std::uint32_t load_u32(const std::uint8_t* bytes) { return vesk::load_le<std::uint32_t>(bytes); }

// Normalized signed values are divided by the positive maximum, so -128 / 127 would come out near
// -1.008; the max() brings it back to -1. Normalization has no effect on U32 and F32, and U32
// values above 2^24 may be rounded, as a float has 24 bits of precision.
template <ComponentKind Kind>
float convert_f32_as(bool normalized, const std::uint8_t* bytes) {
  // True divisions, not multiplications by a reciprocal: the extremes must come out exact.
  if constexpr (Kind == ComponentKind::I8) {
    const auto v = static_cast<float>(static_cast<std::int8_t>(bytes[0]));
    return normalized ? std::max(v / 127.0f, -1.0f) : v;
  } else if constexpr (Kind == ComponentKind::U8) {
    const auto v = static_cast<float>(bytes[0]);
    return normalized ? v / 255.0f : v;
  } else if constexpr (Kind == ComponentKind::I16) {
    // Joined as unsigned bytes first, then reinterpreted as signed: FF FF becomes -1.
    const auto v = static_cast<float>(static_cast<std::int16_t>(load_u16(bytes)));
    return normalized ? std::max(v / 32767.0f, -1.0f) : v;
  } else if constexpr (Kind == ComponentKind::U16) {
    const auto v = static_cast<float>(load_u16(bytes));
    return normalized ? v / 65535.0f : v;
  } else if constexpr (Kind == ComponentKind::U32) {
    return static_cast<float>(load_u32(bytes));
  } else {
    return std::bit_cast<float>(load_u32(bytes));
  }
}

// Any kind other than U8 and U16 reads four bytes, so the caller must not pass a narrower signed
// kind.
template <ComponentKind Kind>
std::uint32_t convert_u32_as(const std::uint8_t* bytes) {
  if constexpr (Kind == ComponentKind::U8) {
    return bytes[0];
  } else if constexpr (Kind == ComponentKind::U16) {
    return load_u16(bytes);
  } else {
    return load_u32(bytes);
  }
}

// Calls `f` with the kind as a compile-time value, so the per-component loop has no switch.
template <class F>
decltype(auto) with_kind(ComponentKind kind, F&& f) {
  // Every branch is compiled for whatever `f` is passed, so `f` must be valid for all six kinds,
  // even those its caller has ruled out. All branches must also return the same type.
  switch (kind) {
    case ComponentKind::I8: return f(std::integral_constant<ComponentKind, ComponentKind::I8>{});
    case ComponentKind::U8: return f(std::integral_constant<ComponentKind, ComponentKind::U8>{});
    case ComponentKind::I16: return f(std::integral_constant<ComponentKind, ComponentKind::I16>{});
    case ComponentKind::U16: return f(std::integral_constant<ComponentKind, ComponentKind::U16>{});
    case ComponentKind::U32: return f(std::integral_constant<ComponentKind, ComponentKind::U32>{});
    case ComponentKind::F32: break;
  }
  // F32 leaves the switch and ends here, and so would a value outside the enum.
  return f(std::integral_constant<ComponentKind, ComponentKind::F32>{});
}

// For integers the signed and float kinds write nothing. That case exists only because with_kind
// compiles every kind; read_accessor_as refuses those kinds before coming here.
template <class T, ComponentKind K>
void convert_into(T* out, bool normalized, const std::uint8_t* bytes) {
  if constexpr (std::is_same_v<T, float>) {
    *out = convert_f32_as<K>(normalized, bytes);
  } else if constexpr (K == ComponentKind::U8 || K == ComponentKind::U16 || K == ComponentKind::U32) {
    *out = convert_u32_as<K>(bytes);
  }
}

// Reads `count` elements starting at `first`, `stride` apart, into `out` (components each). The
// caller has checked the range. Vectors of up to 4 components, the common case, get a loop whose
// component count and offsets are known at compile time.
template <class T>
void read_elements(const AccessorLayout& layout, bool normalized, const std::uint8_t* first, std::size_t stride,
                   std::size_t count, T* out) {
  const std::size_t components = layout.components;
  with_kind(layout.kind, [&](auto kind) {
    constexpr ComponentKind K = decltype(kind)::value;
    constexpr std::size_t width = K == ComponentKind::I8 || K == ComponentKind::U8     ? 1
                                  : K == ComponentKind::I16 || K == ComponentKind::U16 ? 2
                                                                                       : 4;
    // With N and the width fixed, the inner loop runs over a constant number of adjacent
    // components.
    const auto vectors = [&](auto n) {
      constexpr std::size_t N = decltype(n)::value;
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* element = first + i * stride;
        T* values = out + i * N;
        for (std::size_t c = 0; c < N; ++c) convert_into<T, K>(values + c, normalized, element + c * width);
      }
    };
    // One column means that rows equals components and no padding lies between them. A MAT2 also
    // has four components but only two rows, so it must take the offset table below, where column
    // padding is counted.
    if (layout.rows == components && components >= 1 && components <= 4) {
      switch (components) {
        case 1: return vectors(std::integral_constant<std::size_t, 1>{});
        case 2: return vectors(std::integral_constant<std::size_t, 2>{});
        case 3: return vectors(std::integral_constant<std::size_t, 3>{});
        default: return vectors(std::integral_constant<std::size_t, 4>{});
      }
    }
    // Worked out once and used for every element, since the padding is the same in each.
    const std::vector<ComponentOffset> offsets = accessor_component_offsets(layout);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* element = first + i * stride;
      T* values = out + i * components;
      for (std::size_t c = 0; c < components; ++c) convert_into<T, K>(values + c, normalized, element + offsets[c].offset);
    }
  });
}

// The order of the checks decides which error a file with several faults reports: index, layout,
// integer kind, buffer view, stride, dense range, then the sparse parts. T is float or uint32_t,
// and only the latter restricts the component kind.
template <class T>
std::expected<AccessorValues<T>, GltfError> read_accessor_as(const Root& root, const ResolvedBuffers& buffers,
                                                             Index index) {
  auto found = lookup_accessor(root, index);
  if (!found) return std::unexpected(std::move(found.error()));
  const Accessor& accessor = found->get();
  auto layout_read = accessor_layout(accessor, index);
  if (!layout_read) return std::unexpected(std::move(layout_read.error()));
  const AccessorLayout layout = *layout_read;
  if constexpr (std::is_same_v<T, std::uint32_t>) {
    if (layout.kind != ComponentKind::U8 && layout.kind != ComponentKind::U16 && layout.kind != ComponentKind::U32) {
      return std::unexpected(
          accessor_error(index, fmt::format("expected unsigned integers, found {}", layout.kind)));
    }
  }

  // The dense range is tested before the output exists, so a count over a short view claims no
  // memory; the limit test above bounds what a view that does hold the data may claim.
  std::span<const std::uint8_t> dense;
  // Without a declared stride the elements follow each other directly.
  std::size_t stride = layout.element_size;
  if (accessor.buffer_view) {
    auto bytes = view_bytes(buffers, *accessor.buffer_view);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    dense = *bytes;
    // view_bytes is given the resolved buffers and not the root, so the view index is checked
    // again before the root's own list is read.
    const std::optional<Index> declared = *accessor.buffer_view < root.buffer_views.size()
                                              ? root.buffer_views[*accessor.buffer_view].byte_stride
                                              : std::nullopt;
    // A stride of 0 counts as not declared.
    if (declared && *declared != 0) {
      // Elements may be spaced out but must not overlap.
      if (*declared < layout.element_size) {
        return std::unexpected(accessor_error(
            index, fmt::format("byteStride {} is smaller than the element size {}", *declared, layout.element_size)));
      }
      // Matters only where size_t is narrower than the file's 64-bit number: it saturates there
      // instead of being cut to a small stride.
      stride = static_cast<std::size_t>(std::min<Index>(*declared, std::numeric_limits<std::size_t>::max()));
    }
    // With no elements there is nothing to overrun, so any offset is accepted, and count - 1
    // cannot wrap.
    if (accessor.count >= 1) {
      // The start of the last element, which needs only its own size after it and no full stride.
      // Three 12-byte elements with stride 16 at offset 4 give 16 * 2 + 4 = 36, so a view of 48
      // bytes is enough.
      const auto end = checked_mul_add(stride, accessor.count - 1, accessor.byte_offset);
      if (!fits(end, layout.element_size, dense.size())) {
        return std::unexpected(accessor_error(
            index, fmt::format("{} elements at offset {} with stride {} overrun its {}-byte buffer view",
                               accessor.count, accessor.byte_offset, stride, dense.size())));
      }
    }
  }

  AccessorValues<T> result;
  result.components = layout.components;
  // Loses nothing that matters, as accessor_layout has already held count * components to the
  // import limit.
  const auto count = static_cast<std::size_t>(accessor.count);
  // Zeros are the values of an accessor without a buffer view, and the base that its sparse
  // entries replace.
  result.values.assign(count * layout.components, T{});
  if (accessor.buffer_view && count > 0) {
    const std::uint8_t* first = dense.data() + accessor.byte_offset;
    // When the file's bytes are already laid out like the output, one copy does the whole read.
    // This needs a little-endian host, float to float, and no gaps between elements or columns.
    // The normalized flag need not be tested, as it does not affect F32.
    const bool packed_floats = std::is_same_v<T, float> && std::endian::native == std::endian::little &&
                               layout.kind == ComponentKind::F32 &&
                               stride == layout.element_size && layout.element_size == layout.components * 4;
    if (packed_floats) {
      std::memcpy(result.values.data(), first, count * layout.element_size);
    } else {
      read_elements(layout, accessor.normalized, first, stride, count, result.values.data());
    }
  }

  // Runs after the dense values are in place, because the entries overwrite some of them.
  if (accessor.sparse) {
    const Sparse& sparse = *accessor.sparse;
    auto indices = view_bytes(buffers, sparse.indices.buffer_view);
    if (!indices) return std::unexpected(std::move(indices.error()));
    auto values = view_bytes(buffers, sparse.values.buffer_view);
    if (!values) return std::unexpected(std::move(values.error()));
    auto index_kind = sparse_index_kind(sparse, index);
    if (!index_kind) return std::unexpected(std::move(index_kind.error()));
    const std::size_t index_width = component_width(*index_kind);
    // The count needs no limit of its own: each step moves at least one byte through the index
    // view, so the range check ends the loop once the view runs out.
    for (Index k = 0; k < sparse.count; ++k) {
      // Sparse indices are tightly packed; a stride declared on their view is not consulted.
      const auto index_at = checked_mul_add(k, index_width, sparse.indices.byte_offset);
      if (!fits(index_at, index_width, indices->size())) {
        return std::unexpected(accessor_error(index, fmt::format("sparse index {} is outside its buffer view", k)));
      }
      const std::uint32_t target = with_kind(*index_kind, [&](auto kind) -> std::uint32_t {
        constexpr ComponentKind K = decltype(kind)::value;
        if constexpr (K == ComponentKind::U8 || K == ComponentKind::U16 || K == ComponentKind::U32) {
          return convert_u32_as<K>(indices->data() + *index_at);
        } else {
          // Not reached, since sparse_index_kind yields only the three unsigned kinds, but
          // with_kind needs every kind to compile.
          return 0;
        }
      });
      // Keeps the write below inside the output, which has room for exactly count elements.
      if (target >= accessor.count) {
        return std::unexpected(
            accessor_error(index, fmt::format("sparse index {} is outside count {}", target, accessor.count)));
      }
      // Replacement values are packed by element size, whatever stride the dense data uses.
      const auto value_at = checked_mul_add(k, layout.element_size, sparse.values.byte_offset);
      if (!fits(value_at, layout.element_size, values->size())) {
        return std::unexpected(accessor_error(index, fmt::format("sparse value {} is outside its buffer view", k)));
      }
      // Reads one element into the target's slot with the accessor's own type and normalization.
      // If an index occurs twice, the later entry wins.
      read_elements(layout, accessor.normalized, values->data() + *value_at, layout.element_size, 1,
                    result.values.data() + std::size_t{target} * layout.components);
    }
  }
  return result;
}

}  // namespace accessors_detail

std::string_view component_kind_name(ComponentKind kind) {
  switch (kind) {
    case ComponentKind::I8: return "I8";
    case ComponentKind::U8: return "U8";
    case ComponentKind::I16: return "I16";
    case ComponentKind::U16: return "U16";
    case ComponentKind::U32: return "U32";
    case ComponentKind::F32: return "F32";
  }
  return "F32";
}

// Width in bytes of one component as stored in the file. Range checks and offsets are built on it,
// so it must agree with the number of bytes the converters read.
std::size_t component_width(ComponentKind kind) {
  switch (kind) {
    case ComponentKind::I8:
    case ComponentKind::U8: return 1;
    case ComponentKind::I16:
    case ComponentKind::U16: return 2;
    case ComponentKind::U32:
    case ComponentKind::F32: return 4;
  }
  return 4;
}

// These are glTF's component type codes, taken over from OpenGL. 5124, the signed 32-bit integer,
// is not among glTF's types and comes back empty like any other unknown code.
std::optional<ComponentKind> component_kind_from_code(std::uint32_t code) {
  switch (code) {
    case 5120: return ComponentKind::I8;
    case 5121: return ComponentKind::U8;
    case 5122: return ComponentKind::I16;
    case 5123: return ComponentKind::U16;
    case 5125: return ComponentKind::U32;
    case 5126: return ComponentKind::F32;
    default: return std::nullopt;
  }
}

// The pointer goes into the root's own vector, so it holds only as long as the root lives and its
// accessors are not changed.
const Accessor* find_accessor(const Root& root, Index accessor) {
  return accessor < root.accessors.size() ? &root.accessors[accessor] : nullptr;
}

// Same lookup with an error that carries the bad index and the number of accessors. The reference
// wrapper is there because std::expected cannot hold a plain reference, and it has the same
// lifetime as the pointer above.
std::expected<std::reference_wrapper<const Accessor>, GltfError> lookup_accessor(const Root& root, Index accessor) {
  if (const Accessor* found = find_accessor(root, accessor)) return std::cref(*found);
  return std::unexpected(GltfError{errors::Index{"accessor", accessor, root.accessors.size()}});
}

// Works from the accessor's description alone and reads no buffer. Its index is passed only to
// name the accessor in errors.
std::expected<AccessorLayout, GltfError> accessor_layout(const Accessor& accessor, Index index) {
  using accessors_detail::accessor_error;
  const auto kind = component_kind_from_code(accessor.component_type);
  if (!kind) return std::unexpected(accessor_error(index, fmt::format("unknown componentType {}", accessor.component_type)));
  struct Shape {
    std::string_view type;
    std::size_t components, rows, columns;
  };
  static constexpr std::array<Shape, 7> shapes{{
      {"SCALAR", 1, 1, 1},
      {"VEC2", 2, 2, 1},
      {"VEC3", 3, 3, 1},
      {"VEC4", 4, 4, 1},
      {"MAT2", 4, 2, 2},
      {"MAT3", 9, 3, 3},
      {"MAT4", 16, 4, 4},
  }};
  // The type text must match exactly, including its capitals.
  const auto shape = std::find_if(shapes.begin(), shapes.end(), [&](const Shape& s) { return s.type == accessor.type; });
  if (shape == shapes.end()) {
    return std::unexpected(accessor_error(index, fmt::format("unknown type {}", vesk_text::quoted_text(accessor.type))));
  }
  // The limit applies to single values, not elements: a MAT4 reaches it with a sixteenth of the
  // count a SCALAR may have. The overflow test comes first, as a wrapped product could pass the
  // comparison.
  std::uint64_t values = 0;
  if (__builtin_mul_overflow(accessor.count, std::uint64_t{shape->components}, &values) || values > kAccessorValueLimit) {
    return std::unexpected(accessor_error(index, fmt::format("count {} exceeds the import limit", accessor.count)));
  }
  const std::size_t width = component_width(*kind);
  std::size_t column_stride = width * shape->rows;
  // Matrix columns start on 4-byte boundaries. A MAT3 of bytes has 3-byte columns padded to 4, so
  // an element takes 12 bytes and not 9; with 16-bit components 6 becomes 8, and the element 24.
  // Vectors stay unpadded, so a VEC3 of bytes takes 3.
  if (shape->columns > 1) column_stride = (column_stride + 3) / 4 * 4;
  return AccessorLayout{shape->components, shape->rows, column_stride, shape->columns * column_stride, *kind};
}

// Components are numbered down each column in turn, so c / rows is the column and c % rows the
// row. In a MAT3 of bytes, component 4 is column 1, row 1, at offset 4 * 1 + 1 = 5. The padding
// bytes belong to no component.
std::vector<ComponentOffset> accessor_component_offsets(const AccessorLayout& layout) {
  const std::size_t width = component_width(layout.kind);
  std::vector<ComponentOffset> offsets(layout.components);
  for (std::size_t c = 0; c < layout.components; ++c) {
    offsets[c] = {layout.column_stride * (c / layout.rows) + width * (c % layout.rows), width};
  }
  return offsets;
}

// Converts a single component with the same code as the bulk reader, so both give identical
// values. `bytes` must have component_width(kind) readable bytes.
float convert_component_f32(ComponentKind kind, bool normalized, const std::uint8_t* bytes) {
  return accessors_detail::with_kind(
      kind, [&](auto k) { return accessors_detail::convert_f32_as<decltype(k)::value>(normalized, bytes); });
}

// Meant for the unsigned kinds. Any other kind reads four bytes as a U32 and is not reported, so
// the caller has to rule it out.
std::uint32_t convert_component_u32(ComponentKind kind, const std::uint8_t* bytes) {
  switch (kind) {
    case ComponentKind::U8: return accessors_detail::convert_u32_as<ComponentKind::U8>(bytes);
    case ComponentKind::U16: return accessors_detail::convert_u32_as<ComponentKind::U16>(bytes);
    default: return accessors_detail::convert_u32_as<ComponentKind::U32>(bytes);
  }
}

// Accepts the unsigned codes only, as a negative or fractional index could not name an element.
// `accessor` serves the error text alone.
std::expected<ComponentKind, GltfError> sparse_index_kind(const Sparse& sparse, Index accessor) {
  switch (sparse.indices.component_type) {
    case 5121: return ComponentKind::U8;
    case 5123: return ComponentKind::U16;
    case 5125: return ComponentKind::U32;
    default: return std::unexpected(accessors_detail::accessor_error(accessor, "sparse indices must be unsigned integers"));
  }
}

// Accepts every component kind; integers become floats, scaled when the accessor is normalized.
std::expected<AccessorValues<float>, GltfError> read_accessor_f32(const Root& root, const ResolvedBuffers& buffers,
                                                                  Index accessor) {
  return accessors_detail::read_accessor_as<float>(root, buffers, accessor);
}

// Refuses signed and float components with an error. The normalized flag is ignored, so the
// integers come out as stored.
std::expected<AccessorValues<std::uint32_t>, GltfError> read_accessor_u32(const Root& root,
                                                                          const ResolvedBuffers& buffers,
                                                                          Index accessor) {
  return accessors_detail::read_accessor_as<std::uint32_t>(root, buffers, accessor);
}

}  // namespace vesk_assets::gltf
