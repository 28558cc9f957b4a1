/*
 * Pairs each plain struct with a JsonRecord specialization that ties JSON keys to its members.
 * Records refer to each other by list position, not by pointer: an accessor names a view and a
 * view names a buffer, so finding an element's bytes means following both and adding their
 * offsets. In the field tables, Index members carry as_usize and the 32-bit component types do
 * not.
 */
#pragma once
// Document records of binary data and typed access to it, and the asset description. Reading
// checks shape and value kinds only: whether an index points anywhere, a component type or
// element type is known, or a version is supported is for the import steps that use them.
#include <optional>
#include <string>

#include "framework/assets/gltf/data_extension_map.h"
#include "framework/assets/gltf/data_rules.h"
#include "framework/json/json.h"

namespace vesk_assets::gltf {

struct Buffer {
  std::optional<std::string> uri;  // absent for a GLB container's binary chunk
  // Required even when there is no uri.
  Index byte_length = 0;
  ExtensionMap extensions;
  bool operator==(const Buffer&) const = default;
};

struct BufferView {
  Index buffer = 0;
  // Counted from the start of the buffer, while an accessor's offset counts from the start of its
  // view: 100 here and 12 there put the first element at buffer byte 112.
  Index byte_offset = 0;
  Index byte_length = 0;
  // Distance between the starts of neighbouring elements; with 16, element 2 starts 32 bytes after
  // element 0. None means tightly packed, so float VEC3 elements step by 12.
  std::optional<Index> byte_stride;
  ExtensionMap extensions;  // holds the meshopt compression objects
  bool operator==(const BufferView&) const = default;
};

// Says which accessor elements are replaced. The component type is that of these indices, not of
// the accessor's values.
struct SparseIndices {
  Index buffer_view = 0;
  Index byte_offset = 0;
  std::uint32_t component_type = 0;
  bool operator==(const SparseIndices&) const = default;
};

// Has no type of its own, because the replacement values use the accessor's component and element
// type.
struct SparseValues {
  Index buffer_view = 0;
  Index byte_offset = 0;
  bool operator==(const SparseValues&) const = default;
};

// Replacements laid over an accessor's elements, with count entries in both arrays. With count 2
// and indices 4 and 9, the first value replaces element 4 and the second replaces element 9.
struct Sparse {
  Index count = 0;
  SparseIndices indices;
  SparseValues values;
  bool operator==(const Sparse&) const = default;
};

struct Accessor {
  // Without a view the elements start as zeros, which sparse entries may then replace.
  std::optional<Index> buffer_view;
  Index byte_offset = 0;
  std::uint32_t component_type = 0;  // the glTF code, kept as written
  // Integer components then stand for fractions; an unsigned byte of 255 means 1.0.
  bool normalized = false;
  // Counts elements, not components or bytes: 10 elements of VEC3 hold 30 components.
  Index count = 0;
  std::string type;  // "SCALAR", "VEC3", ... kept as written
  std::optional<Sparse> sparse;
  bool operator==(const Accessor&) const = default;
};

struct AssetInfo {
  std::string version;
  // The lowest glTF version a reader must support to load the document.
  std::optional<std::string> min_version;
  bool operator==(const AssetInfo&) const = default;
};

}  // namespace vesk_assets::gltf

// A specialization has to be declared before the first code that would instantiate JsonRecord for
// its type, so it belongs beside the struct.
template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Buffer> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Buffer;
  static constexpr std::string_view name = "Buffer";
  static constexpr auto fields = std::tuple{
      optional("uri", &R::uri),
      required("byteLength", &R::byte_length).as_usize(),
      defaulted("extensions", &R::extensions),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::BufferView> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::BufferView;
  static constexpr std::string_view name = "BufferView";
  // The stride is optional rather than defaulted, so an absent one stays distinct from a written
  // 0.
  static constexpr auto fields = std::tuple{
      required("buffer", &R::buffer).as_usize(),
      defaulted("byteOffset", &R::byte_offset).as_usize(),
      required("byteLength", &R::byte_length).as_usize(),
      optional("byteStride", &R::byte_stride).as_usize(),
      defaulted("extensions", &R::extensions),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::SparseIndices> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::SparseIndices;
  static constexpr std::string_view name = "SparseIndices";
  static constexpr auto fields = std::tuple{
      required("bufferView", &R::buffer_view).as_usize(),
      defaulted("byteOffset", &R::byte_offset).as_usize(),
      required("componentType", &R::component_type),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::SparseValues> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::SparseValues;
  static constexpr std::string_view name = "SparseValues";
  static constexpr auto fields = std::tuple{
      required("bufferView", &R::buffer_view).as_usize(),
      defaulted("byteOffset", &R::byte_offset).as_usize(),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Sparse> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Sparse;
  static constexpr std::string_view name = "Sparse";
  // No key has a fallback: a sparse object needs its count and both arrays.
  static constexpr auto fields = std::tuple{
      required("count", &R::count).as_usize(),
      required("indices", &R::indices),
      required("values", &R::values),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Accessor> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Accessor;
  static constexpr std::string_view name = "Accessor";
  // The view is optional rather than defaulted because 0 is a real position, the first view.
  static constexpr auto fields = std::tuple{
      optional("bufferView", &R::buffer_view).as_usize(),
      defaulted("byteOffset", &R::byte_offset).as_usize(),
      required("componentType", &R::component_type),
      defaulted("normalized", &R::normalized),
      required("count", &R::count).as_usize(),
      required("type", &R::type),
      optional("sparse", &R::sparse),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::AssetInfo> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::AssetInfo;
  static constexpr std::string_view name = "AssetInfo";
  // Versions are read as text; as numbers, 2.1 and 2.10 would be the same.
  static constexpr auto fields = std::tuple{
      required("version", &R::version),
      optional("minVersion", &R::min_version),
  };
};
