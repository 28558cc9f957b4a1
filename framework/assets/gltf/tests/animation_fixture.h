#pragma once
// Documents whose accessors hold given numbers: each accessor gets a view of its own over one
// embedded buffer, so skin and animation tests state values rather than bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/import_buffers.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"

namespace animation_fixture {

using gltf_fixture::Bytes;

struct AccessorData {
  Bytes bytes;
  int component_type = 5126;
  std::size_t count = 0;
  std::string type = "SCALAR";
};

// `count` elements of `type` from the floats.
inline AccessorData floats(std::vector<float> values, std::string type = "SCALAR", std::size_t components = 1) {
  Bytes bytes;
  for (float v : values) gltf_fixture::put_le(bytes, v);
  return {std::move(bytes), 5126, values.size() / components, std::move(type)};
}

// A parsed and resolved document: the accessors in order, then the members as written
// ("\"nodes\":[{},{}]", ...).
class AccessorDocument {
 public:
  AccessorDocument(const std::vector<AccessorData>& accessors, const std::vector<std::string>& members) {
    gltf_fixture::Document document;
    Bytes bin;
    for (const AccessorData& a : accessors) {
      while (bin.size() % 4 != 0) bin.push_back(0);
      document.buffer_views.push_back(R"({"buffer":0,"byteOffset":)" + std::to_string(bin.size()) +
                                      R"(,"byteLength":)" + std::to_string(a.bytes.size()) + "}");
      document.accessors.push_back(R"({"bufferView":)" + std::to_string(document.accessors.size()) +
                                   R"(,"componentType":)" + std::to_string(a.component_type) + R"(,"count":)" +
                                   std::to_string(a.count) + R"(,"type":")" + a.type + "\"}");
      bin.insert(bin.end(), a.bytes.begin(), a.bytes.end());
    }
    if (!accessors.empty())
      document.buffers = {R"({"byteLength":)" + std::to_string(bin.size()) + R"(,"uri":")" +
                          gltf_fixture::data_uri(bin) + "\"}"};
    document.members = members;
    auto root = vesk_assets::gltf::read_gltf_root(document.text());
    if (!root) {
      ADD_FAILURE() << document.text() << ": " << vesk_json::to_string(root.error());
      return;
    }
    root_ = std::move(*root);
    auto resolved = vesk_assets::gltf::resolve_buffers(root_, std::nullopt, neighbours_.context());
    if (!resolved) {
      ADD_FAILURE() << gltf_fixture::outcome(resolved);
      return;
    }
    buffers_ = std::move(*resolved);
  }
  const vesk_assets::gltf::Root& root() const { return root_; }
  const vesk_assets::gltf::ResolvedBuffers& buffers() const { return buffers_; }

 private:
  gltf_fixture::Neighbours neighbours_;
  vesk_assets::gltf::Root root_;
  vesk_assets::gltf::ResolvedBuffers buffers_;
};

// "nodes" with `count` empty nodes.
inline std::string empty_nodes(std::size_t count) {
  std::string out = "\"nodes\":[";
  for (std::size_t i = 0; i < count; ++i) out += i ? ",{}" : "{}";
  return out + "]";
}

}  // namespace animation_fixture
