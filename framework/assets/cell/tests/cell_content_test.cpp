/*
 * Tests how a cell's content is decoded and which faults its checks report. Most tests start from
 * the sample cell, change one thing, write it out with the test writer and compare the complete
 * error text, so the wording is pinned too. Files are framed after the change and carry a matching
 * checksum, which lets the fault reach the decoder or the reference checks. Tests that need the
 * bare decode error call decode_cell_content and skip the frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "framework/assets/cell/cell_content_decode.h"
#include "framework/assets/cell/cell_import.h"
#include "framework/assets/cell/tests/cell_sample.h"
#include "framework/assets/cell/tests/cell_test_writer.h"
#include "framework/testing/limited_child.h"

namespace vesk_assets::cell {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test_writer::cell_file;
using test_writer::encode_content;
using test_writer::frame_cell;
using test_writer::sample_cell;
using test_writer::WriterQuirks;

// The import's error text, or "" when it passed.
std::string cell_import_outcome(const Bytes& file) {
  // The path does not have the cell form and no expectation is given, so neither the placement nor
  // the generator step can fail here. What remains is the frame, the decoding and the content
  // checks.
  const auto result = import_cell(file, "other/x.vcell", std::nullopt);
  return result ? std::string() : result.error().message();
}

TEST(CellContent, DecodesEveryFieldItWasWrittenWith) {
  const auto decoded = decode_cell_content(encode_content(sample_cell()));
  ASSERT_TRUE(decoded) << text(decoded.error());
  EXPECT_EQ(*decoded, sample_cell());
  // This path does have the cell form, so the import also passes the placement check. The sample's
  // layer and coordinate must therefore stay "terrain" and (3, -1, 0).
  const auto imported = import_cell(cell_file(sample_cell()), "cells/terrain/3_-1_0.vcell", std::nullopt);
  ASSERT_TRUE(imported) << imported.error().debug();
  EXPECT_EQ(*imported, sample_cell());
}

// The round trip above would still pass if writer and reader shared the same wrong field order.
// Bytes laid out by hand, without the writer, fix the order itself.
TEST(CellContent, ReadsFieldsInTheFileOrderFromRawBytes) {
  // Written out by hand: format 1, generator "g", version 2, layer "l", coord (3, -1, 0) as zigzag
  // 6, 1, 0, cell size 1.0, seed 5; one mesh without a name holding one vertex whose tile marker
  // is present with 7, no indices, one colour 01 02 03 04; then nothing else and no label.
  Bytes bytes = {0x01, 0x01, 'g', 0x02, 0x01, 'l', 0x06, 0x01, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x05, 0x01, 0x00, 0x01};
  // The 14 slots are position (3), normal (3), uv0 (2), tangent (4) and uv1 (2). As each slot
  // holds a different value, two swapped fields cannot go unnoticed.
  for (int slot = 0; slot < 14; ++slot) {
    const std::uint8_t f = static_cast<std::uint8_t>(slot);
    bytes.insert(bytes.end(), {f, 0x00, 0x00, 0x00});  // a small subnormal per slot, told apart by its low byte
  }
  bytes.insert(bytes.end(), {0x01, 0x07, 0x00, 0x01, 0x01, 0x01, 0x02, 0x03, 0x04});
  bytes.insert(bytes.end(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00});

  const auto decoded = decode_cell_content(bytes);
  ASSERT_TRUE(decoded) << text(decoded.error());
  EXPECT_EQ(decoded->content_format, 1);
  EXPECT_EQ(decoded->generator, "g");
  EXPECT_EQ(decoded->generator_version, 2u);
  EXPECT_EQ(decoded->layer, "l");
  EXPECT_EQ(decoded->coord, (CellCoord{3, -1, 0}));
  EXPECT_EQ(decoded->cell_size, 1.0f);
  EXPECT_EQ(decoded->seed_hash, 5u);
  ASSERT_EQ(decoded->meshes.size(), 1u);
  const mesh::MeshGpuData& mesh = decoded->meshes[0];
  EXPECT_FALSE(mesh.name);
  ASSERT_EQ(mesh.vertices.size(), 1u);
  // Rebuilds a slot's float from its bit pattern: bytes 05 00 00 00 are little-endian 5, so slot 5
  // is the float whose bits equal 5. These values are compared exactly, without a tolerance.
  const auto slot_value = [](int slot) { return std::bit_cast<float>(static_cast<std::uint32_t>(slot)); };
  const mesh::MeshVertex& v = mesh.vertices[0];
  EXPECT_EQ(v.position, (std::array<float, 3>{slot_value(0), slot_value(1), slot_value(2)}));
  EXPECT_EQ(v.normal, (std::array<float, 3>{slot_value(3), slot_value(4), slot_value(5)}));
  EXPECT_EQ(v.uv0, (std::array<float, 2>{slot_value(6), slot_value(7)}));
  EXPECT_EQ(v.tangent, (std::array<float, 4>{slot_value(8), slot_value(9), slot_value(10), slot_value(11)}));
  EXPECT_EQ(v.uv1, (std::array<float, 2>{slot_value(12), slot_value(13)}));
  EXPECT_EQ(v.tile_marker, (mesh::TileMarker{1, 7}));
  EXPECT_TRUE(mesh.indices.empty());
  EXPECT_EQ(mesh.colors, (std::vector<std::uint32_t>{0x04030201u}));
  EXPECT_TRUE(decoded->shared_assets.empty());
  EXPECT_FALSE(decoded->heightfield);
  EXPECT_FALSE(decoded->label);

  // One byte short of the last field.
  bytes.pop_back();
  // The byte removed is the tag that says the label is absent. An absent field still takes its one
  // byte, even at the very end of the content.
  EXPECT_EQ(decode_cell_content(bytes).error(), CellDecodeError::UnexpectedEnd);
}

TEST(CellContent, AVariantIndexOutsideItsEnumerationIsADecodeFailure) {
  struct Row {
    const char* name;
    WriterQuirks quirks;
  };
  const Row rows[] = {
      {"mesh reference 2", {.mesh_ref_index = 2}},
      {"collider shape 3", {.collider_shape_index = 3}},
      {"tile marker 2", {.tile_marker_index = 2}},
  };
  for (const Row& row : rows) {
    // The bad index is written before the file gets its checksum, so the frame passes and the
    // decoder has to refuse it. All three rows give the same text, which does not say which
    // enumeration was at fault; row.name tells them apart when one fails.
    EXPECT_EQ(cell_import_outcome(cell_file(sample_cell(), row.quirks)),
              "cell file content is malformed: Serde Deserialization Error")
        << row.name;
  }
}

// Each row edits a sample cell, sends it through writer, frame and decoder, and expects either a
// pass or one exact message. Rows with two faults fix which check runs first.
TEST(CellContent, ChecksEachReferenceAndSizeInStepOrder) {
  using Edit = std::function<void(CellContent&)>;
  struct Row {
    const char* name;
    Edit edit;
    std::string outcome;  // "" passes
  };
  // These helpers rely on the sample's layout: collider 2 must be a trimesh, or std::get throws,
  // and nav tile 0 must have at least one polygon.
  const auto trimesh = [](CellContent& c) -> ColliderTrimesh& { return std::get<ColliderTrimesh>(c.colliders[2].shape); };
  const auto polygon = [](CellContent& c) -> NavPolygon& { return c.nav_tiles[0].polygons[0]; };
  const Row rows[] = {
      {"the sample", [](CellContent&) {}, ""},
      {"cell size 0", [](CellContent& c) { c.cell_size = 0.0f; },
       "cell content is invalid: cell_size 0 must be finite and positive"},
      {"cell size -0", [](CellContent& c) { c.cell_size = -0.0f; },
       "cell content is invalid: cell_size -0 must be finite and positive"},
      {"cell size -1", [](CellContent& c) { c.cell_size = -1.0f; },
       "cell content is invalid: cell_size -1 must be finite and positive"},
      {"cell size inf", [](CellContent& c) { c.cell_size = std::numeric_limits<float>::infinity(); },
       "cell content is invalid: cell_size inf must be finite and positive"},
      {"cell size NaN", [](CellContent& c) { c.cell_size = std::numeric_limits<float>::quiet_NaN(); },
       "cell content is invalid: cell_size NaN must be finite and positive"},
      {"smallest subnormal cell size", [](CellContent& c) { c.cell_size = std::numeric_limits<float>::denorm_min(); },
       ""},
      {"cell size checked before the instances",
       [](CellContent& c) {
         // Clearing the shared assets also leaves instance 0 or its material pointing at nothing,
         // yet only the cell size is reported.
         c.cell_size = 0.0f;
         c.shared_assets.clear();
       },
       "cell content is invalid: cell_size 0 must be finite and positive"},
      {"shared mesh 3 of 3", [](CellContent& c) { c.instances[0].mesh = SharedMesh{3}; },
       "cell content is invalid: instance 0 uses shared mesh 3, the cell has 3 shared assets"},
      {"shared mesh 2 of 3", [](CellContent& c) { c.instances[0].mesh = SharedMesh{2}; }, ""},
      {"local mesh 2 of 2", [](CellContent& c) { c.instances[1].mesh = LocalMesh{2}; },
       "cell content is invalid: instance 1 uses local mesh 2, the cell has 2"},
      {"material 3 of 3", [](CellContent& c) { c.instances[1].material = 3; },
       "cell content is invalid: instance 1 uses material 3, the cell has 3 shared assets"},
      {"mesh checked before material",
       [](CellContent& c) {
         // Both indices are out of range, and the message names the mesh, so an instance's mesh is
         // checked ahead of its material.
         c.instances[0].mesh = LocalMesh{9};
         c.instances[0].material = 9;
       },
       "cell content is invalid: instance 0 uses local mesh 9, the cell has 2"},
      {"heightfield 2x2 with 3 heights", [](CellContent& c) { c.heightfield->heights.pop_back(); },
       "cell content is invalid: heightfield 2x2 needs at least 2x2 and 4 heights, has 3"},
      {"heightfield 1x5 with 5 heights",
       [](CellContent& c) {
         // The product 1 * 5 matches the 5 heights, so only the minimum of two columns can refuse
         // this one.
         c.heightfield->columns = 1;
         c.heightfield->rows = 5;
         c.heightfield->heights.assign(5, 0.0f);
       },
       "cell content is invalid: heightfield 1x5 needs at least 2x2 and 5 heights, has 5"},
      {"heightfield 4x1 with 4 heights",
       [](CellContent& c) {
         // The sample's 4 heights already match 4 * 1, which leaves the minimum of two rows as the
         // only fault.
         c.heightfield->columns = 4;
         c.heightfield->rows = 1;
       },
       "cell content is invalid: heightfield 4x1 needs at least 2x2 and 4 heights, has 4"},
      {"heightfield product beyond 32 bits",
       [](CellContent& c) {
         // 65536 * 65536 is 2^32, which wraps to 0 in 32-bit arithmetic. The expected message
         // shows 4294967296, so the product has to be formed in a wider type.
         c.heightfield->columns = 65536;
         c.heightfield->rows = 65536;
       },
       "cell content is invalid: heightfield 65536x65536 needs at least 2x2 and 4294967296 heights, has 4"},
      {"no heightfield", [](CellContent& c) { c.heightfield.reset(); }, ""},
      {"trimesh index at its vertex count", [trimesh](CellContent& c) { trimesh(c).triangles[1][2] = 3; },
       "cell content is invalid: trimesh 2 has an index beyond its 3 vertices"},
      {"trimesh without vertices", [trimesh](CellContent& c) { trimesh(c).vertices.clear(); },
       "cell content is invalid: trimesh 2 has an index beyond its 0 vertices"},
      {"polygon count 7, indices in range", [polygon](CellContent& c) { polygon(c).vertex_count = 7; },
       "cell content is invalid: nav tile 0 has a polygon vertex beyond its 4 vertices"},
      {"polygon count 6, indices in range", [polygon](CellContent& c) { polygon(c).vertex_count = 6; }, ""},
      {"polygon count 3, anything after",
       [polygon](CellContent& c) {
         // Only the first vertex_count entries are polygon corners. 0, 1 and 2 fit the tile's 4
         // vertices, while 65535, 4 and 9 lie past the count and must not be checked.
         polygon(c).vertex_count = 3;
         polygon(c).vertices = {0, 1, 2, 65535, 4, 9};
       },
       ""},
      {"polygon index at the tile's vertex count", [polygon](CellContent& c) { polygon(c).vertices[3] = 4; },
       "cell content is invalid: nav tile 0 has a polygon vertex beyond its 4 vertices"},
      {"second tile",
       [](CellContent& c) {
         // The copy keeps its polygons but drops to 3 vertices, so an index that is valid in tile
         // 0 is out of range in tile 1. Each tile is held to its own vertex count, and the message
         // carries the tile's index.
         c.nav_tiles.push_back(c.nav_tiles[0]);
         c.nav_tiles[1].vertices.pop_back();
       },
       "cell content is invalid: nav tile 1 has a polygon vertex beyond its 3 vertices"},
  };
  for (const Row& row : rows) {
    // A fresh sample for each row keeps one row's edit from leaking into the next.
    CellContent content = sample_cell();
    row.edit(content);
    EXPECT_EQ(cell_import_outcome(cell_file(content)), row.outcome) << row.name;
  }
}

// The content bytes of a cell that declares `count` nav tiles and then holds `filler` zero
// bytes, each 35 of which read as one empty tile.
Bytes forged_nav_tiles(std::uint64_t count, std::size_t filler) {
  CellContent c = sample_cell();
  // With no tiles and no label, the encoding ends in two known single bytes. They can then be cut
  // off and a forged count put in their place.
  c.nav_tiles.clear();
  c.label.reset();
  Bytes bytes = encode_content(c);
  bytes.resize(bytes.size() - 2);  // the empty tile list and the absent label
  test_writer::CellBytesWriter writer;
  writer.varint(count);
  bytes.insert(bytes.end(), writer.bytes.begin(), writer.bytes.end());
  bytes.resize(bytes.size() + filler, 0);
  return bytes;
}

TEST(CellContent, AForgedCountFailsAtTheEndOfTheInputWithoutAHugeReservation) {
  // Reserving what the counts claim would take 2^60 tiles, or 10 million tiles' worth of
  // memory (gigabytes) for 12 MB of input; the cap allows neither.
  const vesk_testing::LimitedCase cases[] = {
      {"2^60 tiles in 20 bytes",
       [] {
         // 20 filler bytes are fewer than the 35 one empty tile takes, so the input already runs
         // out inside the first tile.
         return decode_cell_content(forged_nav_tiles(std::uint64_t{1} << 60, 20)).error() ==
                CellDecodeError::UnexpectedEnd;
       }},
      {"10 million tiles in 12 MB",
       [] {
         // 12,000,000 / 35 gives 342,857 whole tiles, so the reader really builds that many before
         // the input ends, far short of the 10 million declared. This covers growth during reading
         // as well as the reservation made ahead of it.
         return decode_cell_content(forged_nav_tiles(10'000'000, 12'000'000)).error() ==
                CellDecodeError::UnexpectedEnd;
       }},
  };
  vesk_testing::expect_each_within_limits(60, std::uint64_t{768} << 20, cases);
}

}  // namespace
}  // namespace vesk_assets::cell
