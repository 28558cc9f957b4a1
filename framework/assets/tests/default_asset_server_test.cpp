/*
 * Tests the ready-made server: how many workers it picks, which importer each file extension leads
 * to, and how a caller can name the importer instead. A fixture writes small valid and
 * deliberately broken files, and the error text of the broken ones reveals which importer received
 * them. One test loads on worker threads and waits against a deadline, the other has no workers
 * and drives the loads through `update`.
 */
#include "framework/assets/default_asset_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/atlas/sprite_table.h"
#include "framework/assets/atlas/sprite_table_importer.h"
#include "framework/assets/cell/cell_content.h"
#include "framework/assets/cell/tests/cell_sample.h"
#include "framework/assets/cell/tests/cell_test_writer.h"
#include "framework/assets/gltf/gltf_importer.h"
#include "framework/assets/tests/server_test_doubles.h"
#include "framework/assets/texture/png_encode.h"
#include "framework/assets/texture/texture.h"
#include "framework/assets/texture/texture_importer.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_assets {
namespace {

TEST(DefaultWorkerCount, LeavesOneCoreAndStaysWithinOneToEight) {
  struct Row {
    std::optional<std::size_t> parallelism;
    std::size_t workers;
  };
  // One less than the parallelism, held between 1 and 8: 4 gives 3, and 16 gives 15, cut to 8.
  // Zero must not wrap around when one is subtracted, and a failed query gives 2.
  const Row rows[] = {{1, 1}, {2, 1}, {4, 3}, {9, 8}, {16, 8}, {64, 8}, {0, 1}, {std::nullopt, 2}};
  for (const Row& row : rows) {
    EXPECT_EQ(default_worker_count([&] { return row.parallelism; }), row.workers)
        << (row.parallelism ? std::to_string(*row.parallelism) : "failed query");
  }
  // A missing query function counts as a failed query.
  EXPECT_EQ(default_worker_count(nullptr), 2U);
  // Asks the real machine, so nothing but the range can be checked.
  const std::size_t here = default_worker_count();
  EXPECT_GE(here, 1U);
  EXPECT_LE(here, 8U);
}

std::string bytes_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The files are written in the constructor body, when `dir` already exists, and their folder stays
// for as long as this object does. Keep it alive while a server reads from it.
struct DefaultServerFiles {
  DefaultServerFiles() {
    // Two by two pixels of four bytes each, all with the value 200.
    const std::vector<std::uint8_t> pixels(2 * 2 * 4, 200);
    vesk_testing::write_file(dir.path() / "photo.png", bytes_text(*texture::encode_rgba8_png(2, 2, pixels)));
    vesk_testing::write_file(dir.path() / "photo.jpeg", "not a jpeg at all");
    // A bare WebP header of 16 bytes, enough to recognise the format. The explicit length keeps
    // the four zero bytes.
    vesk_testing::write_file(dir.path() / "photo.webp",
                             std::string_view("RIFF\0\0\0\0WEBPVP8 ", 16));
    vesk_testing::write_file(dir.path() / "ui.atlas.json",
                             R"({"pages": ["ui/page0.png"], "sprites": {"ok": [0, [24, 0, 24, 24]]}})");
    vesk_testing::write_file(dir.path() / "forest.vcell",
                             bytes_text(cell::test_writer::cell_file(cell::test_writer::sample_cell())));
    vesk_testing::write_file(dir.path() / "notes.json", "{}");
    // The four magic bytes and nothing more, hence "truncated at byte 4" in the message expected
    // below.
    vesk_testing::write_file(dir.path() / "scene.glb", "glTF");
  }
  vesk_testing::ScratchDir dir{"default-server"};
};

TEST(DefaultAssetServer, ExtensionsPickTheirImporters) {
  const DefaultServerFiles files;
  const auto server = make_default_asset_server(files.dir.path(), 2);
  EXPECT_EQ(server->worker_count(), 2U);
  // One deadline shared by every wait in this test, so together they can take about 60 seconds,
  // not 60 each.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);

  const AssetHandle photo = server->load<texture::Texture>("photo.png");
  const AssetHandle table = server->load<atlas::SpriteTable>("ui.atlas.json");
  const AssetHandle forest = server->load<cell::CellContent>("forest.vcell");
  const AssetHandle jpeg = server->load<texture::Texture>("photo.jpeg");
  const AssetHandle webp = server->load<texture::Texture>("photo.webp");
  for (const AssetHandle* handle : {&photo, &table, &forest, &jpeg, &webp}) server->wait_for_load(*handle, deadline);

  // Asserted before the pointer is used; on failure the status text says why the load went wrong.
  ASSERT_NE(server->get<texture::Texture>(photo), nullptr) << server_testing::status_text(*server, photo);
  EXPECT_EQ(server->get<texture::Texture>(photo)->width, 2U);
  ASSERT_NE(server->get<atlas::SpriteTable>(table), nullptr) << server_testing::status_text(*server, table);
  EXPECT_EQ(server->get<atlas::SpriteTable>(table)->lookup("ok")->rect, (atlas::SpriteRect{24, 0, 24, 24}));
  ASSERT_NE(server->get<cell::CellContent>(forest), nullptr) << server_testing::status_text(*server, forest);
  // The content is no JPEG, but the failure comes from vesk.texture, which proves that ".jpeg"
  // reached the texture importer.
  EXPECT_TRUE(server_testing::status_text(*server, jpeg).starts_with("photo.jpeg: vesk.texture failed: "))
      << server_testing::status_text(*server, jpeg);
  EXPECT_TRUE(server_testing::status_text(*server, webp)
                  .starts_with("photo.webp: vesk.texture failed: texture is WebP, which the runtime does not decode; "))
      << server_testing::status_text(*server, webp);

  // No importer: the failure is recorded at once, before any job.
  for (std::string_view path : {"notes.json"}) {
    const AssetHandle none = server->load<texture::Texture>(path);
    // Read without waiting or updating, so a failure that came from a job could be missed here.
    const auto status = server->status(none);
    ASSERT_TRUE(status && std::holds_alternative<SlotFailed>(*status)) << path;
    EXPECT_TRUE(std::holds_alternative<AssetError::NoImporter>(std::get<SlotFailed>(*status).error->kind)) << path;
  }
  const AssetHandle model = server->load<gltf::model::GltfAsset>("scene.glb");
  server->wait_for_load(model, deadline);
  EXPECT_EQ(server_testing::status_text(*server, model),
            "scene.glb: vesk.gltf failed: GLB container is malformed: truncated at byte 4");
}

TEST(DefaultAssetServer, LoadWithPicksAnImporterWhateverTheExtension) {
  const DefaultServerFiles files;
  vesk_testing::write_file(files.dir.path() / "vesk.atlas.json", R"({"pages": [], "sprites": {}})");
  // With no worker threads, the two `update` calls below do the work, and nothing has to be waited
  // for.
  const auto server = make_default_asset_server(files.dir.path(), 0);
  const AssetHandle table = server->load_with<atlas::SpriteTableImporter, atlas::SpriteTable>({}, "vesk.atlas.json");
  const AssetHandle image = server->load_with<texture::TextureImporter, texture::Texture>(
      texture::TextureSettings{.mipmaps = false}, "photo.png");
  server->update();
  server->update();
  ASSERT_NE(server->get<atlas::SpriteTable>(table), nullptr) << server_testing::status_text(*server, table);
  ASSERT_NE(server->get<texture::Texture>(image), nullptr) << server_testing::status_text(*server, image);
  // A full mip chain for a 2x2 image has two levels, 2x2 and 1x1, so a single level shows that the
  // settings reached the importer.
  EXPECT_EQ(server->get<texture::Texture>(image)->levels.size(), 1U);
}

}  // namespace
}  // namespace vesk_assets
