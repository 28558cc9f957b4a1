// The glTF importer behind a real asset server: worker threads, a folder of model files, the
// import cache in a folder of its own; what the server hands out equals a direct import.
#include "framework/assets/gltf/gltf_importer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/assets/asset_source.h"
#include "framework/assets/gltf/import_gltf.h"
#include "framework/assets/gltf/tests/gltf_importer_model.h"
#include "framework/assets/import_context.h"
#include "framework/assets/server_builder.h"
#include "framework/assets/tests/server_test_doubles.h"
#include "framework/assets/texture/texture_settings.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/limited_child.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_assets::gltf {
namespace {
namespace gltf_importer_test_cases {

using model::GltfAsset;

// The server tests write a generated model into a scratch folder, load it through a ModelServer
// and compare the result with direct_import over the same files. CountingGltfImporter sits between
// the server and the real importer and adds to a shared ImporterCalls, so a test can tell a fresh
// import from a cache hit. Cached results live in the folder rather than in a server, so servers
// started one after another over the same folder share them. The remaining tests call GltfImporter
// directly for its settings, its packing and its refusal of foreign settings.
struct ImporterCalls {
  // Atomic because the server has two workers, which may import at the same moment.
  std::atomic<int> imports = 0;
  std::atomic<int> unpacks = 0;
};

// The real importer, with its calls counted.
class CountingGltfImporter final : public ErasedImporter {
 public:
  explicit CountingGltfImporter(std::shared_ptr<ImporterCalls> calls) : calls_(std::move(calls)) {}
  ImporterSettings default_settings() const override { return inner_.default_settings(); }
  std::expected<SharedValue, SharedImporterError> import(const AssetBytes& bytes, const SharedValue& settings,
                                                         ImportContext& context) const override {
    // Counted before the call is passed on, so an import that fails is counted too.
    ++calls_->imports;
    return inner_.import(bytes, settings, context);
  }
  std::optional<std::vector<std::uint8_t>> pack(const SharedValue& asset) const override { return inner_.pack(asset); }
  std::optional<SharedValue> unpack(std::span<const std::uint8_t> payload) const override {
    // Like imports, this counts attempts: a payload that the importer refuses still adds one.
    ++calls_->unpacks;
    return inner_.unpack(payload);
  }

 private:
  GltfImporter inner_;
  // Shared with the ModelServer, which keeps reading the counts after the importer has moved into
  // the server. Going through a pointer also lets the const methods change them.
  std::shared_ptr<ImporterCalls> calls_;
};

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A folder of model files and a cache folder beside it.
struct ModelFolder {
  ModelFolder() {
    gltf_importer_model::ModelShape shape;
    shape.meshes = 2;
    shape.grid = 4;
    shape.images = 2;
    files = gltf_importer_model::generate_model(shape);
    // The same model is written in two forms: one .glb, and a .gltf with model.bin and the images
    // as files beside it. Only the second form is affected when model.bin changes, and the cache
    // test relies on that.
    write("models/ship.glb", files.glb);
    write("models/ship.gltf", std::vector<std::uint8_t>(files.gltf_json.begin(), files.gltf_json.end()));
    write("models/model.bin", files.bin);
    for (std::size_t i = 0; i < files.pngs.size(); ++i) write("models/image" + std::to_string(i) + ".png", files.pngs[i]);
    // Version 1 of the container.
    write("models/broken.glb", {'g', 'l', 'T', 'F', 1, 0, 0, 0, 12, 0, 0, 0});
  }
  // Paths are relative to the assets folder, so "models/model.bin" lands in assets/models. Only
  // the disk changes: `files` keeps the generated bytes, even after a test overwrites one of the
  // files.
  void write(const std::string& path, const std::vector<std::uint8_t>& bytes) const {
    vesk_testing::write_file(dir.path() / "assets" / path, text_of(bytes));
  }
  std::filesystem::path assets() const { return dir.path() / "assets"; }
  std::filesystem::path cache() const { return dir.path() / "cache"; }

  vesk_testing::ScratchDir dir{"gltf-importer"};
  gltf_importer_model::ModelFiles files;
};

// A server with two workers over the folder and its cache, the importer counted.
struct ModelServer {
  explicit ModelServer(const ModelFolder& folder) {
    ImporterEntry entry = gltf_importer_entry();
    // Only the importer is swapped; the rest of the entry stays as gltf_importer_entry() made it.
    // This has to happen before the entry is moved into the builder.
    entry.importer = std::make_unique<CountingGltfImporter>(calls);
    server = AssetServerBuilder()
                 .default_source(std::make_shared<FileSystemSource>(folder.assets()))
                 .loader<GltfImporter>(std::move(entry))
                 .worker_count(2)
                 .cache_folder(folder.cache())
                 .build();
  }
  // Blocks until the load settles or 120 seconds have passed, and yields null if there is no asset
  // to hand out. Each call overwrites last_status, so a test has to read it before loading the
  // next path.
  std::shared_ptr<const GltfAsset> loaded(std::string_view path) {
    const AssetHandle handle = server.load<GltfAsset>(path);
    server.wait_for_load(handle, std::chrono::steady_clock::now() + std::chrono::seconds(120));
    last_status = server_testing::status_text(server, handle);
    return server.get<GltfAsset>(handle);
  }
  std::shared_ptr<ImporterCalls> calls = std::make_shared<ImporterCalls>();
  AssetServer server;
  std::string last_status;
};

// import_gltf of the file as the server's importer would run it, outside any server job.
GltfAsset direct_import(const ModelFolder& folder, std::string_view path) {
  // This server gets neither a loader nor a cache folder. It gives the context a source from which
  // the files named by a .gltf can be read.
  const AssetServer reader = AssetServerBuilder().default_source(std::make_shared<FileSystemSource>(folder.assets())).build();
  ImportContext context(reader, *AssetPath::parse(path));
  const std::string bytes = vesk_testing::read_file(folder.assets() / path);
  // The span only views `bytes`, so the string has to stay alive until import_gltf returns.
  const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  // The loads through the server name no settings, so the defaults are used here as well; other
  // settings could give a different asset and break the comparison.
  auto asset = import_gltf(span, default_gltf_import_settings(), context);
  EXPECT_TRUE(asset) << to_string(asset.error());
  // After a failure the caller gets an empty asset, so its comparison can still run instead of
  // reading a value that is not there.
  return asset ? std::move(*asset) : GltfAsset{};
}

TEST(GltfImporter, ModelsLoadThroughTheServerAsTheyImportDirectly) {
  const ModelFolder folder;
  ModelServer server(folder);
  for (const std::string_view path : {"models/ship.glb", "models/ship.gltf"}) {
    const auto asset = server.loaded(path);
    ASSERT_NE(asset, nullptr) << server.last_status;
    EXPECT_TRUE(*asset == direct_import(folder, path)) << path;
  }
  // One import for each path; direct_import bypasses the counter. The check comes before
  // broken.glb, whose failed import would be counted as well.
  EXPECT_EQ(server.calls->imports, 2);

  const auto broken = server.loaded("models/broken.glb");
  EXPECT_EQ(broken, nullptr);
  EXPECT_EQ(server.last_status,
            "models/broken.glb: vesk.gltf failed: GLB container is malformed: GLB version 1; only version 2 is glTF 2.0");
}

TEST(GltfImporter, TheCacheServesALaterServerUntilANeighbourChanges) {
  ModelFolder folder;
  {
    // The enclosing block destroys this server before the next one starts, so whatever the second
    // server reuses must come from the cache folder.
    ModelServer first(folder);
    ASSERT_NE(first.loaded("models/ship.gltf"), nullptr) << first.last_status;
    ASSERT_NE(first.loaded("models/ship.glb"), nullptr) << first.last_status;
    EXPECT_EQ(first.calls->imports, 2);
  }
  {
    ModelServer second(folder);
    const auto gltf = second.loaded("models/ship.gltf");
    const auto glb = second.loaded("models/ship.glb");
    ASSERT_NE(gltf, nullptr) << second.last_status;
    ASSERT_NE(glb, nullptr) << second.last_status;
    // Zero imports and one unpack per document show that both assets came out of the cache; the
    // comparisons below show that packing lost nothing.
    EXPECT_EQ(second.calls->imports, 0);
    EXPECT_EQ(second.calls->unpacks, 2);
    EXPECT_TRUE(*gltf == direct_import(folder, "models/ship.gltf"));
    EXPECT_TRUE(*glb == direct_import(folder, "models/ship.glb"));
  }
  // The first position of the first mesh moves: only the document that reads the .bin is
  // imported again.
  std::vector<std::uint8_t> changed = folder.files.bin;
  // Flips one bit in the lowest mantissa byte of a little-endian float, for example 0x00 to 0x40.
  // The coordinate changes but stays finite, and the file keeps its length.
  changed[0] ^= 0x40;
  folder.write("models/model.bin", changed);
  ModelServer third(folder);
  const auto gltf = third.loaded("models/ship.gltf");
  ASSERT_NE(gltf, nullptr) << third.last_status;
  // The third server has its own counter, starting at zero, so this one import is the .gltf alone.
  EXPECT_EQ(third.calls->imports, 1);
  EXPECT_TRUE(*gltf == direct_import(folder, "models/ship.gltf"));
  ASSERT_NE(third.loaded("models/ship.glb"), nullptr) << third.last_status;
  // Still 1 after the .glb has loaded: its cached result remained valid.
  EXPECT_EQ(third.calls->imports, 1);
}

TEST(GltfImporter, DefaultSettingsFollowThePublishedCapabilities) {
  const std::string none =
      R"({"mipmaps":true,"capabilities":{"bc":false,"astc_ldr":false,"astc_hdr":false,"etc2":false},)"
      R"("generate_tangents":true,"renderer_features":[]})";
  // The published capabilities belong to the whole process. If anything had published them
  // earlier, the expected text with every capability false could not match, so the test stops
  // here.
  ASSERT_EQ(texture::published_texture_capabilities(), std::nullopt) << "this process has no GPU probe";
  const GltfImporter importer;
  const ImporterSettings before = importer.default_settings();
  EXPECT_EQ(before.json, none);
  ASSERT_NE(before.value.as<GltfImportSettings>(), nullptr);
  EXPECT_EQ(*before.value.as<GltfImportSettings>(), GltfImportSettings{});

  // A publish changes the process for good, so it happens in a child of its own.
  const auto after_a_publish = [] {
    texture::publish_texture_capabilities({.bc = true, .etc2 = true});
    const ImporterSettings after = GltfImporter().default_settings();
    // The JSON text and the typed value are checked together, because default_settings() returns
    // both and they have to agree.
    return after.json ==
               R"({"mipmaps":true,"capabilities":{"bc":true,"astc_ldr":false,"astc_hdr":false,"etc2":true},)"
               R"("generate_tangents":true,"renderer_features":[]})" &&
           after.value.as<GltfImportSettings>()->capabilities == texture::TextureCapabilities{true, false, false, true};
  };
  // The 1 is widened to 64 bits before the shift, since a 32-bit int cannot hold 2^31.
  VESK_EXPECT_WITHIN_LIMITS(30, std::uint64_t{1} << 31, after_a_publish());
}

TEST(GltfImporter, PackAndUnpackOnlyTheModel) {
  const GltfImporter importer;
  // A value of another type packs to nothing rather than throwing, unlike import, which throws
  // when its settings have the wrong type.
  EXPECT_EQ(importer.pack(SharedValue::of(std::string("not a model"))), std::nullopt);
  GltfAsset asset;
  asset.extensions_used = {"KHR_lights_punctual"};
  asset.spring_colliders = {model::SpringCollider{0, model::SpringPlane{{0, 1, 0}, {0, 0, 1}}}};
  const auto payload = importer.pack(SharedValue::of(asset));
  ASSERT_TRUE(payload);
  const auto back = importer.unpack(*payload);
  ASSERT_TRUE(back);
  ASSERT_NE(back->as<GltfAsset>(), nullptr);
  EXPECT_TRUE(*back->as<GltfAsset>() == asset);
  // Half a payload has to be refused as a whole; unpack may not return a partly filled model.
  std::vector<std::uint8_t> cut(payload->begin(), payload->begin() + static_cast<std::ptrdiff_t>(payload->size() / 2));
  EXPECT_EQ(importer.unpack(cut), std::nullopt);
}

TEST(GltfImporter, SettingsOfAnotherTypeAreRefused) {
  const ModelFolder folder;
  const AssetServer reader = AssetServerBuilder().default_source(std::make_shared<FileSystemSource>(folder.assets())).build();
  ImportContext context(reader, *AssetPath::parse("models/ship.glb"));
  const AssetBytes bytes = AssetBytes::from_static(folder.files.glb);
  // These bytes import without error in the server test, so the exception can only come from the
  // type of the settings.
  EXPECT_THROW((void)GltfImporter().import(bytes, SharedValue::of(texture::TextureSettings{}), context),
               std::logic_error);
}

}  // namespace gltf_importer_test_cases
}  // namespace
}  // namespace vesk_assets::gltf
