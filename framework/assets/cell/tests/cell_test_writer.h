/*
 * Turns a CellContent into the bytes of a cell file in two steps: CellBytesWriter appends the
 * fields in wire order, then frame_cell adds the header and checksum; cell_file does both. No
 * names or tags are written, so the order of the calls in content() is the format itself. Nothing
 * is validated on the way, which lets tests encode cells that an importer must refuse.
 */
#pragma once
// Writes cell files for tests: the system itself reads cells and writes none. The writer follows
// the file's wire rules on its own, so a decoder fault does not hide behind a matching writer
// fault; the quirks write what a faulty producer would.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/assets/cell/cell_content.h"
#include "framework/assets/cell/cell_hashes.h"

namespace vesk_assets::cell::test_writer {

// Variant indices written in place of the true ones, for every occurrence.
struct WriterQuirks {
  // An empty field leaves the true index in place. Only the index changes: the payload after it
  // still follows the real value.
  std::optional<std::uint32_t> mesh_ref_index = std::nullopt;
  std::optional<std::uint32_t> collider_shape_index = std::nullopt;
  std::optional<std::uint32_t> tile_marker_index = std::nullopt;
};

class CellBytesWriter {
 public:
  explicit CellBytesWriter(WriterQuirks quirks = {}) : quirks_(quirks) {}

  // Grows only at its end, and encode_content moves it out once the content is written.
  std::vector<std::uint8_t> bytes;

  // Seven bits a byte, lowest first, with the top bit set on all but the last. For 300 the first
  // byte is 0xAC and 300 >> 7 leaves 0x02. Zero skips the loop and still writes one byte.
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      bytes.push_back(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(v));
  }
  // Zigzag keeps small negative numbers short: -1 becomes 1, 1 becomes 2, and the smallest value
  // becomes 0xFFFFFFFF. The shift is done unsigned so that the top bit simply drops out.
  void i32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    varint((u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u));
  }
  void u8(std::uint8_t v) { bytes.push_back(v); }
  // The raw bits, low byte first on any host, so 1.0 is 00 00 80 3F.
  void f32(float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  template <std::size_t N>
  void f32s(const std::array<float, N>& values) {
    for (float v : values) f32(v);
  }
  void text(std::string_view s) {
    // Counts bytes, which for UTF-8 may be more than the characters.
    varint(s.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  void option(bool present) { bytes.push_back(present ? 1 : 0); }

  // Ten floats, 40 bytes, with no count in front; the rotation's w comes last.
  void transform(const vesk_math::Transform3d& t) {
    f32s<3>({t.translation.x, t.translation.y, t.translation.z});
    f32s<4>({t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w});
    f32s<3>({t.scale.x, t.scale.y, t.scale.z});
  }

  void mesh(const mesh::MeshGpuData& m) {
    option(m.name.has_value());
    if (m.name) text(*m.name);
    varint(m.vertices.size());
    for (const auto& v : m.vertices) {
      f32s(v.position);
      f32s(v.normal);
      f32s(v.uv0);
      f32s(v.tangent);
      // The second texture coordinate follows the tangent on the wire, not the first coordinate.
      f32s(v.uv1);
      // With a quirk, a vertex without a marker can claim one while no value follows, so the
      // reader takes the next field's bytes for it.
      varint(quirks_.tile_marker_index.value_or(v.tile_marker.present ? 1 : 0));
      if (v.tile_marker.present) varint(v.tile_marker.value);
    }
    varint(m.indices.size());
    for (auto i : m.indices) varint(i);
    option(m.colors.has_value());
    if (m.colors) {
      varint(m.colors->size());
      // Four raw bytes red, green, blue, alpha; in memory red is the low byte.
      for (std::uint32_t c : *m.colors) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(c >> (8 * i)));
      }
    }
  }

  void content(const CellContent& c) {
    varint(c.content_format);
    text(c.generator);
    varint(c.generator_version);
    text(c.layer);
    i32(c.coord.x);
    i32(c.coord.y);
    i32(c.coord.z);
    f32(c.cell_size);
    varint(c.seed_hash);
    varint(c.meshes.size());
    for (const auto& m : c.meshes) mesh(m);
    varint(c.shared_assets.size());
    for (const auto& s : c.shared_assets) text(s);
    varint(c.instances.size());
    for (const auto& instance : c.instances) {
      // The position of the type in the variant is the wire index, so reordering the alternatives
      // in the content's types would change the files written here.
      varint(quirks_.mesh_ref_index.value_or(static_cast<std::uint32_t>(instance.mesh.index())));
      varint(std::visit([](const auto& ref) { return ref.index; }, instance.mesh));
      option(instance.material.has_value());
      if (instance.material) varint(*instance.material);
      transform(instance.transform);
      varint(instance.mask);
    }
    varint(c.colliders.size());
    for (const auto& collider : c.colliders) {
      transform(collider.transform);
      varint(quirks_.collider_shape_index.value_or(static_cast<std::uint32_t>(collider.shape.index())));
      // At most one of these three matches. They look at the real shape, so under a quirk the
      // index and the parameters disagree on purpose.
      if (const auto* p3 = std::get_if<ColliderParams3>(&collider.shape)) f32s(p3->params);
      if (const auto* p2 = std::get_if<ColliderParams2>(&collider.shape)) f32s(p2->params);
      if (const auto* tri = std::get_if<ColliderTrimesh>(&collider.shape)) {
        varint(tri->vertices.size());
        for (const auto& v : tri->vertices) f32s(v);
        varint(tri->triangles.size());
        for (const auto& t : tri->triangles) {
          for (auto i : t) varint(i);
        }
      }
    }
    option(c.heightfield.has_value());
    if (c.heightfield) {
      varint(c.heightfield->columns);
      varint(c.heightfield->rows);
      // Written from the vector itself, not as columns * rows, so a test can encode a grid whose
      // heights do not match its size.
      varint(c.heightfield->heights.size());
      for (float h : c.heightfield->heights) f32(h);
      f32s(c.heightfield->scale);
      transform(c.heightfield->transform);
    }
    varint(c.nav_tiles.size());
    for (const auto& tile : c.nav_tiles) {
      i32(tile.x);
      i32(tile.y);
      f32s(tile.bounds_min);
      f32s(tile.bounds_max);
      f32(tile.factor);
      varint(tile.vertices.size());
      for (const auto& v : tile.vertices) f32s(v);
      varint(tile.polygons.size());
      for (const auto& p : tile.polygons) {
        // No count is written before the vertices and neighbours: the reader has to know how many
        // there are.
        for (auto i : p.vertices) varint(i);
        for (auto i : p.neighbours) varint(i);
        u8(p.vertex_count);
        u8(p.area);
        varint(p.flags);
      }
      varint(tile.detail_meshes.size());
      for (const auto& d : tile.detail_meshes) {
        for (auto i : d) varint(i);
      }
      varint(tile.detail_vertices.size());
      for (const auto& v : tile.detail_vertices) f32s(v);
      varint(tile.detail_triangles.size());
      for (const auto& t : tile.detail_triangles) {
        // Detail triangle corners are raw bytes, while the detail mesh numbers above are varints.
        // The two forms agree below 128 and part from there on.
        for (auto i : t) u8(i);
      }
    }
    option(c.label.has_value());
    if (c.label) text(*c.label);
  }

 private:
  WriterQuirks quirks_;
};

inline std::vector<std::uint8_t> encode_content(const CellContent& content, WriterQuirks quirks = {}) {
  CellBytesWriter writer(quirks);
  writer.content(content);
  // Moved, not copied, as the writer ends here.
  return std::move(writer.bytes);
}

// "VCEL", the version, the content, then the checksum of all of that.
inline std::vector<std::uint8_t> frame_cell(std::span<const std::uint8_t> content, std::uint16_t version = 1) {
  // Six bytes in front and eight behind: 10 bytes of content make a 24-byte file whose checksum
  // covers the first 16.
  std::vector<std::uint8_t> file(6 + content.size() + 8);
  const std::uint8_t header[6] = {'V', 'C', 'E', 'L', static_cast<std::uint8_t>(version),
                                  static_cast<std::uint8_t>(version >> 8)};
  std::copy(std::begin(header), std::end(header), file.begin());
  std::copy(content.begin(), content.end(), file.begin() + 6);
  // Has to come after both copies, since it reads the header and content from the file buffer.
  const std::uint64_t checksum = cell_checksum(std::span(file).first(file.size() - 8));
  // Low byte first, like the version in the header.
  for (int i = 0; i < 8; ++i) file[file.size() - 8 + i] = static_cast<std::uint8_t>(checksum >> (8 * i));
  return file;
}

// Quirks are applied before the checksum is taken, so a quirky file still has a matching one and
// gets as far as content decoding.
inline std::vector<std::uint8_t> cell_file(const CellContent& content, WriterQuirks quirks = {}) {
  return frame_cell(encode_content(content, quirks));
}

}  // namespace vesk_assets::cell::test_writer
