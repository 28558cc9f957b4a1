#pragma once
// Documents with meshes for the mesh-stage tests: typed arrays go into one embedded buffer, each
// behind its own view and accessor, and primitives are written as JSON around the accessor
// numbers the builder hands out.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "framework/assets/gltf/import_gltf.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"

namespace mesh_document {

using vesk_assets::gltf::GltfError;
using vesk_assets::gltf::GltfImportSettings;
using vesk_assets::gltf::model::GltfAsset;

inline constexpr std::uint32_t kI8 = 5120, kU8 = 5121, kU16 = 5123, kU32 = 5125, kF32 = 5126;

class MeshDocument {
 public:
  // An accessor of `type` over `values` written as `component` (one of the k* codes above).
  template <class T>
  std::uint64_t add(std::uint32_t component, std::string_view type, const std::vector<T>& values, std::size_t count,
                    bool normalized = false) {
    while (bin_.size() % 4 != 0) bin_.push_back(0);
    const std::size_t offset = bin_.size();
    for (T v : values) gltf_fixture::put_le(bin_, v);
    views_.push_back(fmt::format(R"({{"buffer":0,"byteOffset":{},"byteLength":{}}})", offset, bin_.size() - offset));
    accessors_.push_back(fmt::format(R"({{"bufferView":{},"componentType":{},"count":{},"type":"{}"{}}})",
                                     views_.size() - 1, component, count, type,
                                     normalized ? R"(,"normalized":true)" : ""));
    return accessors_.size() - 1;
  }
  std::uint64_t floats(std::string_view type, const std::vector<float>& values, std::size_t width) {
    return add(kF32, type, values, values.size() / width);
  }
  std::uint64_t vec3(const std::vector<float>& values) { return floats("VEC3", values, 3); }
  std::uint64_t vec2(const std::vector<float>& values) { return floats("VEC2", values, 2); }
  std::uint64_t vec4(const std::vector<float>& values) { return floats("VEC4", values, 4); }
  std::uint64_t u32_scalars(const std::vector<std::uint32_t>& values) {
    return add(kU32, "SCALAR", values, values.size());
  }

  std::vector<std::string> meshes;     // each a JSON mesh object
  std::vector<std::string> materials;  // each a JSON material object

  std::string text() const {
    gltf_fixture::Document document;
    if (!bin_.empty()) {
      document.buffers = {fmt::format(R"({{"byteLength":{},"uri":"{}"}})", bin_.size(), gltf_fixture::data_uri(bin_))};
    }
    document.buffer_views = views_;
    document.accessors = accessors_;
    document.meshes = meshes;
    if (!materials.empty()) {
      std::string list = "\"materials\":[";
      for (std::size_t i = 0; i < materials.size(); ++i) list += (i ? "," : "") + materials[i];
      document.members.push_back(list + "]");
    }
    return document.text();
  }

  std::expected<GltfAsset, GltfError> import(const GltfImportSettings& settings = {}) const {
    gltf_fixture::Neighbours neighbours;
    return vesk_assets::gltf::import_gltf(gltf_fixture::bytes_of(text()), settings, neighbours.context());
  }

 private:
  gltf_fixture::Bytes bin_;
  std::vector<std::string> views_;
  std::vector<std::string> accessors_;
};

// An accessor number as JSON text.
inline std::string number(std::uint64_t accessor) { return std::to_string(accessor); }

// {"primitives":[{"attributes":{...}, <rest>}]} with the attribute entries given as "KEY":n text.
inline std::string one_primitive_mesh(const std::string& attributes, const std::string& rest = "") {
  return R"({"primitives":[{"attributes":{)" + attributes + "}" + (rest.empty() ? "" : "," + rest) + "}]}";
}

}  // namespace mesh_document
