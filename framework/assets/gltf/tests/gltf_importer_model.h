/*
 * Builds a model's geometry once and wraps it in two containers. generate_model appends each
 * mesh's vertex and index data to one byte buffer while collecting matching JSON fragments for
 * views, accessors, meshes and nodes. A shared document builder then joins these fragments twice,
 * with only the buffer, view list and image entries differing. The helpers in detail write the
 * bytes, the PNGs and the GLB framing. Output depends only on the shape passed in, with no state
 * kept between calls.
 */
#pragma once
// Generated model files for the importer's tests and benchmark: triangle grids with normals,
// texture coordinates and indices, materials with PNG base-colour textures, one node per mesh and
// one scene. The same model is written as one GLB (images in the binary chunk) or as a glTF
// document beside "model.bin" and "image<i>.png".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/assets/texture/png_encode.h"

namespace gltf_importer_model {

using Bytes = std::vector<std::uint8_t>;

// The grid must be at least 1, because positions and texture coordinates are divided by it. Zero
// images or zero materials is allowed and drops the matching parts of the document.
struct ModelShape {
  int meshes = 1;
  int grid = 2;  // quads per side: 2 * grid * grid triangles per mesh
  int images = 1;
  int image_size = 4;  // pixels per side, pseudo-random so they do not compress
  int materials = 2;
  std::string root_extensions;  // the root's "extensions" object as written; empty for none
};

// pngs[i] is the content of "image<i>.png". The GLB has its own longer buffer, so bin and
// gltf_json belong together and cannot be mixed with it.
struct ModelFiles {
  std::string gltf_json;  // names "model.bin" and "image<i>.png"
  Bytes bin;              // geometry only
  std::vector<Bytes> pngs;
  Bytes glb;  // the same model in one file
};

namespace detail {

// Copies the value in the host's byte order, so the output is little-endian only on a
// little-endian host.
template <class T>
void append_le(Bytes& out, T value) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}

// Five bytes grow to eight; a size already divisible by four, zero included, is left alone.
inline void pad_to_4(Bytes& out, std::uint8_t fill) {
  while (out.size() % 4 != 0) out.push_back(fill);
}

// Fills the RGBA pixels from a xorshift generator, so the same seed gives the same image. The + 1
// matters for seed 0: a xorshift state of zero would stay zero and produce a blank image.
inline Bytes png_of(int size, std::uint32_t seed) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::uint8_t& p : pixels) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    p = static_cast<std::uint8_t>(state >> 24);
  }
  return *vesk_assets::texture::encode_rgba8_png(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size),
                                                 pixels);
}

// Joins ready-made JSON values, so {"1","2"} becomes [1,2] and no items give [].
inline std::string list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out + "]";
}

// The JSON is padded with blanks, which remain valid JSON, and its chunk length includes them. The
// binary part is written as it comes, so the caller must have padded it to four bytes.
inline Bytes glb_file(const std::string& json, const Bytes& bin) {
  Bytes out = {'g', 'l', 'T', 'F'};
  append_le<std::uint32_t>(out, 2);
  append_le<std::uint32_t>(out, 0);
  Bytes json_bytes(json.begin(), json.end());
  pad_to_4(json_bytes, ' ');
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(json_bytes.size()));
  append_le<std::uint32_t>(out, 0x4E4F534A);
  out.insert(out.end(), json_bytes.begin(), json_bytes.end());
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(bin.size()));
  append_le<std::uint32_t>(out, 0x004E4942);
  out.insert(out.end(), bin.begin(), bin.end());
  // The total is known only now, so it replaces the zero written at offset 8, after the magic and
  // the version.
  const auto length = static_cast<std::uint32_t>(out.size());
  std::memcpy(out.data() + 8, &length, 4);
  return out;
}

}  // namespace detail

inline ModelFiles generate_model(const ModelShape& shape) {
  using detail::append_le;
  ModelFiles files;
  std::vector<std::string> views;
  std::vector<std::string> accessors;
  std::vector<std::string> meshes;
  std::vector<std::string> nodes;
  std::vector<std::string> scene_nodes;
  // Returns the index of the view just added, for use in an accessor. The target is a JSON
  // fragment with its own leading comma, or an empty string.
  const auto add_view = [&](std::size_t offset, std::size_t length, const char* target) {
    views.push_back(fmt::format(R"({{"buffer":0,"byteOffset":{},"byteLength":{}{}}})", offset, length, target));
    return views.size() - 1;
  };
  const int g = shape.grid;
  const int side = g + 1;
  for (int m = 0; m < shape.meshes; ++m) {
    const std::size_t vertices = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    // Each block's start is noted before it is written, and the next start gives its length. For
    // the first mesh with grid 2 there are 9 vertices: positions take bytes 0 to 108, normals to
    // 216, texture coordinates to 288 and 24 indices to 384.
    const std::size_t start = files.bin.size();
    float low[3] = {1e30f, 1e30f, 1e30f};
    float high[3] = {-1e30f, -1e30f, -1e30f};
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const float p[3] = {static_cast<float>(x) / static_cast<float>(g), static_cast<float>(y) / static_cast<float>(g),
                            0.1f * static_cast<float>(m) + 0.05f * std::sin(static_cast<float>(x + y))};
        for (int c = 0; c < 3; ++c) {
          append_le(files.bin, p[c]);
          // The bounds come from the same floats that are stored, because glTF requires min and
          // max on position accessors.
          low[c] = std::min(low[c], p[c]);
          high[c] = std::max(high[c], p[c]);
        }
      }
    }
    const std::size_t normals = files.bin.size();
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const float a = 0.3f * std::sin(static_cast<float>(x) * 0.7f);
        const float b = 0.3f * std::cos(static_cast<float>(y) * 0.3f);
        // Dividing (a, b, 1) by its length gives a unit normal that leans by at most 0.3 per axis
        // before scaling.
        const float length = std::sqrt(a * a + b * b + 1.0f);
        for (const float c : {a / length, b / length, 1.0f / length}) append_le(files.bin, c);
      }
    }
    const std::size_t uvs = files.bin.size();
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        append_le(files.bin, static_cast<float>(x) / static_cast<float>(g));
        append_le(files.bin, static_cast<float>(y) / static_cast<float>(g));
      }
    }
    const std::size_t indices = files.bin.size();
    for (int y = 0; y < g; ++y) {
      for (int x = 0; x < g; ++x) {
        const auto v = static_cast<std::uint32_t>(y * side + x);
        const auto s = static_cast<std::uint32_t>(side);
        // Two triangles share the diagonal from v + 1 to v + s and wind the same way. With grid 2
        // the first quad gives 0, 1, 3 and 1, 4, 3.
        for (const std::uint32_t i : {v, v + 1, v + s, v + 1, v + s + 1, v + s}) append_le(files.bin, i);
      }
    }
    const std::size_t index_count = static_cast<std::size_t>(g) * static_cast<std::size_t>(g) * 6;
    // Must be taken before the four accessors below are added: the second mesh starts at 4 and
    // uses 4 to 7. Their order has to match the base + n references in the mesh.
    const std::size_t base = accessors.size();
    accessors.push_back(fmt::format(
        R"({{"bufferView":{},"componentType":5126,"count":{},"type":"VEC3","min":[{},{},{}],"max":[{},{},{}]}})",
        add_view(start, normals - start, R"(,"target":34962)"), vertices, low[0], low[1], low[2], high[0], high[1],
        high[2]));
    accessors.push_back(fmt::format(R"({{"bufferView":{},"componentType":5126,"count":{},"type":"VEC3"}})",
                                    add_view(normals, uvs - normals, R"(,"target":34962)"), vertices));
    accessors.push_back(fmt::format(R"({{"bufferView":{},"componentType":5126,"count":{},"type":"VEC2"}})",
                                    add_view(uvs, indices - uvs, R"(,"target":34962)"), vertices));
    accessors.push_back(fmt::format(R"({{"bufferView":{},"componentType":5125,"count":{},"type":"SCALAR"}})",
                                    add_view(indices, files.bin.size() - indices, R"(,"target":34963)"), index_count));
    // Meshes take the materials in turn, so three meshes with two materials use 0, 1, 0. The check
    // also keeps the remainder from dividing by zero.
    const std::string material = shape.materials > 0 ? fmt::format(R"(,"material":{})", m % shape.materials) : "";
    meshes.push_back(fmt::format(
        R"({{"name":"grid {}","primitives":[{{"attributes":{{"POSITION":{},"NORMAL":{},"TEXCOORD_0":{}}},"indices":{}{}}}]}})",
        m, base, base + 1, base + 2, base + 3, material));
    nodes.push_back(fmt::format(R"({{"name":"node {}","mesh":{}}})", m, m));
    scene_nodes.push_back(std::to_string(m));
  }
  for (int i = 0; i < shape.images; ++i) files.pngs.push_back(detail::png_of(shape.image_size, static_cast<std::uint32_t>(i)));

  std::vector<std::string> materials;
  for (int k = 0; k < shape.materials; ++k) {
    // The fragment ends in a comma because metallicFactor follows it in the same object.
    const std::string texture =
        shape.images > 0 ? fmt::format(R"("baseColorTexture":{{"index":{}}},)", k % shape.images) : "";
    materials.push_back(fmt::format(
        R"({{"name":"material {}","pbrMetallicRoughness":{{{}"metallicFactor":0.5}},"emissiveFactor":[0.25,0,0]}})", k,
        texture));
  }
  std::vector<std::string> textures;
  // Texture i refers to image i, so a material's image number doubles as its texture index.
  for (int i = 0; i < shape.images; ++i) textures.push_back(fmt::format(R"({{"source":{}}})", i));

  // Optional lists are left out entirely when empty. Textures depend on the images check, since
  // there is one per image.
  const auto document = [&](const std::string& buffer, const std::vector<std::string>& all_views,
                            const std::vector<std::string>& images) {
    std::string out = R"({"asset":{"version":"2.0","generator":"importer tests"},"scene":0)";
    out += R"(,"scenes":[{"nodes":)" + detail::list(scene_nodes) + "}]";
    out += ",\"nodes\":" + detail::list(nodes) + ",\"meshes\":" + detail::list(meshes);
    out += ",\"accessors\":" + detail::list(accessors) + ",\"bufferViews\":" + detail::list(all_views);
    out += ",\"buffers\":[" + buffer + "]";
    if (!materials.empty()) out += ",\"materials\":" + detail::list(materials);
    if (!images.empty()) out += ",\"textures\":" + detail::list(textures) + ",\"images\":" + detail::list(images);
    if (!shape.root_extensions.empty()) out += ",\"extensions\":" + shape.root_extensions;
    return out + "}";
  };

  std::vector<std::string> uri_images;
  for (int i = 0; i < shape.images; ++i) uri_images.push_back(fmt::format(R"({{"uri":"image{}.png"}})", i));
  files.gltf_json = document(fmt::format(R"({{"uri":"model.bin","byteLength":{}}})", files.bin.size()), views, uri_images);

  // Working on copies keeps files.bin and the first view list free of images. Geometry offsets
  // stay valid because images are only appended.
  Bytes glb_bin = files.bin;
  std::vector<std::string> glb_views = views;
  std::vector<std::string> view_images;
  for (const Bytes& png : files.pngs) {
    // Padding must come before the offset is recorded. If the geometry ends at 384 and a PNG has
    // 101 bytes, the next one starts at 488, while the first view's length stays 101.
    detail::pad_to_4(glb_bin, 0);
    glb_views.push_back(fmt::format(R"({{"buffer":0,"byteOffset":{},"byteLength":{}}})", glb_bin.size(), png.size()));
    view_images.push_back(fmt::format(R"({{"bufferView":{},"mimeType":"image/png"}})", glb_views.size() - 1));
    glb_bin.insert(glb_bin.end(), png.begin(), png.end());
  }
  // Padding before the size is formatted makes the buffer's byteLength equal to the chunk length
  // that glb_file writes.
  detail::pad_to_4(glb_bin, 0);
  files.glb = detail::glb_file(document(fmt::format(R"({{"byteLength":{}}})", glb_bin.size()), glb_views, view_images),
                               glb_bin);
  return files;
}

}  // namespace gltf_importer_model
