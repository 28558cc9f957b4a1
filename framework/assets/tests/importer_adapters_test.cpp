/*
 * Runs the texture and cell importers through the type-erased interface that the server calls,
 * checking their settings text, their handling of wrong types, their errors and their use of the
 * cache. Tests that load files build an AdapterServer over a MemorySource, load by path, call
 * update to run the queued jobs inline, and then read the slot's value or status. CountedImporter
 * stands between the server and each real importer and counts calls in an AdapterCalls that the
 * test also holds, which is how a fresh import is told from a cache read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/assets/cell/cell_importer.h"
#include "framework/assets/cell/tests/cell_sample.h"
#include "framework/assets/cell/tests/cell_test_writer.h"
#include "framework/assets/import_context.h"
#include "framework/assets/packed/packed_texture.h"
#include "framework/assets/server_builder.h"
#include "framework/assets/tests/server_test_doubles.h"
#include "framework/assets/texture/png_encode.h"
#include "framework/assets/texture/texture_importer.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_assets::adapters_testing {

// Registers the cell importer under a key whose settings are texture settings: what a caller
// that passes the wrong settings type to load_with does.
struct CellKeyWithTextureSettings {
  static constexpr std::string_view kName = "vesk.cell";
  using Settings = texture::TextureSettings;
  // The argument is a TextureSettings, so only the texture importer can put it into text, although
  // this key is registered with the cell importer.
  static std::optional<std::string> settings_json(const Settings& s) { return texture::TextureImporter::settings_json(s); }
};
// And the texture importer under a key whose settings are a cell expectation.
struct TextureKeyWithCellSettings {
  static constexpr std::string_view kName = "vesk.texture";
  using Settings = cell::CellImporter::Settings;
  static std::optional<std::string> settings_json(const Settings& s) { return cell::CellImporter::settings_json(s); }
};

}  // namespace vesk_assets::adapters_testing

// The specialization belongs to namespace vesk, so the test namespace is closed before it and
// reopened after. It has to come before the first use that would instantiate TypeName for these
// keys, which is why it stands above the tests.
template <>
struct vesk::TypeName<vesk_assets::adapters_testing::CellKeyWithTextureSettings>
    : vesk::NamedAs<"vesk_assets::adapters_testing::CellKeyWithTextureSettings"> {};
template <>
struct vesk::TypeName<vesk_assets::adapters_testing::TextureKeyWithCellSettings>
    : vesk::NamedAs<"vesk_assets::adapters_testing::TextureKeyWithCellSettings"> {};

namespace vesk_assets::adapters_testing {
namespace {

using namespace server_testing;
using cell::CellContent;
using cell::CellExpectation;
using cell::CellImporter;
using texture::Texture;
using texture::TextureImporter;
using texture::TextureSettings;

// Forwards to a real importer and counts what the server asked of it.
struct AdapterCalls {
  std::atomic<int> imports = 0;
  std::atomic<int> packs = 0;
  std::atomic<int> payloads = 0;  // packs that gave a cache payload
  std::atomic<int> unpacks = 0;
};

// The overrides are const, yet they can count because the counters sit behind a pointer. Calls are
// counted before they are forwarded, so a failed import or unpack counts too, while payloads goes
// up only when pack returned a value.
class CountedImporter final : public ErasedImporter {
 public:
  CountedImporter(std::unique_ptr<const ErasedImporter> inner, std::shared_ptr<AdapterCalls> calls)
      : inner_(std::move(inner)), calls_(std::move(calls)) {}
  ImporterSettings default_settings() const override { return inner_->default_settings(); }
  std::expected<SharedValue, SharedImporterError> import(const AssetBytes& bytes, const SharedValue& settings,
                                                         ImportContext& context) const override {
    ++calls_->imports;
    return inner_->import(bytes, settings, context);
  }
  std::optional<std::vector<std::uint8_t>> pack(const SharedValue& asset) const override {
    ++calls_->packs;
    auto payload = inner_->pack(asset);
    if (payload) ++calls_->payloads;
    return payload;
  }
  std::optional<SharedValue> unpack(std::span<const std::uint8_t> payload) const override {
    ++calls_->unpacks;
    return inner_->unpack(payload);
  }

 private:
  // The wrapped importer belongs to this object alone, while the counters are shared: the test
  // keeps reading them after the entry has been moved into the server.
  std::unique_ptr<const ErasedImporter> inner_;
  std::shared_ptr<AdapterCalls> calls_;
};

// Swaps the entry's importer for the counting wrapper and leaves the rest of the entry as it was.
// The old importer is moved into the wrapper before the wrapper is assigned to the same field.
ImporterEntry counted(ImporterEntry entry, std::shared_ptr<AdapterCalls> calls) {
  entry.importer = std::make_unique<CountedImporter>(std::move(entry.importer), std::move(calls));
  return entry;
}

// Reached through load_with alone, so loads by extension keep the counted entries.
ImporterEntry without_extensions(ImporterEntry entry) {
  entry.extensions.clear();
  return entry;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::vector<std::uint8_t> small_png() {
  std::vector<std::uint8_t> pixels;
  // 4 by 4 pixels of 4 channels make 64 bytes. The largest value is 63 * 3 = 189, so the cast cuts
  // nothing off and every byte differs from the others.
  for (std::uint8_t i = 0; i < 4 * 4 * 4; ++i) pixels.push_back(static_cast<std::uint8_t>(i * 3));
  return *texture::encode_rgba8_png(4, 4, pixels);
}

// A server over files in memory with both importers, counted, jobs inline.
struct AdapterServer {
  // A cache folder is set only when a path is given. Two servers given the same path share what is
  // on disk but not their counters, since each AdapterServer makes its own.
  explicit AdapterServer(std::shared_ptr<MemorySource> shared_files,
                         std::optional<std::filesystem::path> cache = std::nullopt)
      : files(std::move(shared_files)) {
    AssetServerBuilder builder;
    builder.default_source(files)
        .loader<TextureImporter>(counted(texture::texture_importer_entry(), texture_calls))
        .loader<CellImporter>(counted(cell::cell_importer_entry(), cell_calls))
        .loader<CellKeyWithTextureSettings>(without_extensions(cell::cell_importer_entry()))
        .loader<TextureKeyWithCellSettings>(without_extensions(texture::texture_importer_entry()));
    if (cache) builder.cache_folder(*cache);
    server = builder.build();
  }
  // Default member initializers run before the constructor body, so both counters exist when the
  // builder hands them to the importers. The server is declared last and is therefore destroyed
  // first.
  std::shared_ptr<AdapterCalls> texture_calls = std::make_shared<AdapterCalls>();
  std::shared_ptr<AdapterCalls> cell_calls = std::make_shared<AdapterCalls>();
  std::shared_ptr<MemorySource> files;
  AssetServer server;
};

// Counts the direct entries of the folder, with a subfolder counting as one. A folder that was
// never created gives 0; without the check the iterator would throw.
std::size_t files_in(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder)) return 0;
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// The texts are compared as whole strings, so key order, spacing and number format all matter.
// Cell settings that hold no expectation become the text null, not an empty string.
TEST(ImporterSettingsText, DefaultsAndPresentValuesKeepTheirKeyOrder) {
  EXPECT_EQ(TextureImporter().default_settings().json,
            R"({"usage":"Color","mipmaps":true,"capabilities":{"bc":false,"astc_ldr":false,"astc_hdr":false,"etc2":false}})");
  EXPECT_EQ(CellImporter().default_settings().json, "null");

  struct Row {
    std::optional<std::string> text;
    std::string expected;
  };
  TextureSettings normal_maps;
  normal_maps.usage = texture::TextureUsage::Normal;
  normal_maps.mipmaps = false;
  normal_maps.capabilities = {.bc = true, .astc_ldr = false, .astc_hdr = true, .etc2 = false};
  const Row rows[] = {
      {TextureImporter::settings_json(normal_maps),
       R"({"usage":"Normal","mipmaps":false,"capabilities":{"bc":true,"astc_ldr":false,"astc_hdr":true,"etc2":false}})"},
      {TextureImporter::settings_json(TextureSettings{.usage = texture::TextureUsage::Data}),
       R"({"usage":"Data","mipmaps":true,"capabilities":{"bc":false,"astc_ldr":false,"astc_hdr":false,"etc2":false}})"},
      {CellImporter::settings_json(CellExpectation{"voxel-terrain", 42, 3, 0.25f}),
       R"({"generator":"voxel-terrain","seed":42,"generator_version":3,"cell_size":0.25})"},
  };
  // The optional is compared with a plain string, so settings that gave no text at all would fail
  // here as well.
  for (const Row& row : rows) EXPECT_EQ(row.text, row.expected);
}

// The cell settings are themselves an optional, so there are two kinds of empty: the shared value
// must hold a Settings object, and that object must hold no expectation.
TEST(ImporterSettingsText, DefaultValuesAreTheImportersOwnTypes) {
  const auto texture_default = TextureImporter().default_settings().value.as<TextureSettings>();
  ASSERT_NE(texture_default, nullptr);
  EXPECT_EQ(*texture_default, TextureSettings{});
  const auto cell_default = CellImporter().default_settings().value.as<CellImporter::Settings>();
  ASSERT_NE(cell_default, nullptr);
  EXPECT_FALSE(cell_default->has_value());
}

// Each load compiles because the settings match the key's own type; the mismatch shows only when
// the importer runs and finds another type in the shared value. The failure must end up in the
// slot's status and not stop the process.
TEST(ImporterSettingsCheck, SettingsOfAnotherTypeFailTheLoadAsAPanic) {
  auto files = std::make_shared<MemorySource>();
  files->put("x.vcell", text_of(cell::test_writer::cell_file(cell::test_writer::sample_cell())));
  files->put("x.png", text_of(small_png()));
  AdapterServer s(files);
  const AssetHandle cell = s.server.load_with<CellKeyWithTextureSettings, CellContent>(TextureSettings{}, "x.vcell");
  // nullopt becomes an empty cell expectation, which still has the cell settings type. The texture
  // importer must refuse it for its type even though it carries no value.
  const AssetHandle image = s.server.load_with<TextureKeyWithCellSettings, Texture>(std::nullopt, "x.png");
  s.server.update();
  s.server.update();
  EXPECT_EQ(status_text(s.server, cell), "x.vcell: vesk.cell failed: importer panicked: settings type matches its loader");
  EXPECT_EQ(status_text(s.server, image),
            "x.png: vesk.texture failed: importer panicked: settings type matches its loader");
}

TEST(TextureImporterAdapter, ImportWrapsTheTextureOrItsError) {
  AssetServer server;
  ImportContext context(server, *AssetPath::parse("x.png"));
  const TextureImporter importer;
  const auto png = small_png();
  const auto imported =
      importer.import(AssetBytes::from_static(png), importer.default_settings().value, context);
  ASSERT_TRUE(imported.has_value());
  const auto texture = imported->as<Texture>();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width, 4U);
  EXPECT_EQ(texture->levels.size(), 3U);  // mipmaps on by default: 4, 2, 1

  // Only the signature of a WebP file, with no image behind it. It is enough for the format to be
  // recognised, so the error must be the unsupported format.
  const std::vector<std::uint8_t> webp = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '};
  const auto refused = importer.import(AssetBytes::from_static(webp), importer.default_settings().value, context);
  ASSERT_FALSE(refused.has_value());
  // The pointer is borrowed from the error held in refused and is valid only while that lives.
  const auto* error = dynamic_cast<const texture::TextureImportError*>(refused.error().get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->error().kind, texture::TextureError::Kind::UnsupportedImageFormat);
  EXPECT_EQ(error->message(), error->error().text());
  EXPECT_EQ(error->debug(), "TextureError(\"" + error->error().text() + "\")");
}

// Covers a value of another type, an empty value and bytes that are no texture. Each must come
// back as an empty optional, with a valid round trip in between to show that the refusals are not
// blanket ones.
TEST(TextureImporterAdapter, PackAndUnpackGiveNothingForWhatIsNotAValidTexture) {
  const TextureImporter importer;
  EXPECT_FALSE(importer.pack(SharedValue::of(Note{"not a texture"})).has_value());
  EXPECT_FALSE(importer.pack(SharedValue{}).has_value());

  // 2 by 1 pixels at 4 bytes each need exactly the 8 bytes given.
  auto texture = Texture::new_rgba8(2, 1, std::vector<std::uint8_t>(8, 7), false);
  ASSERT_TRUE(texture.has_value());
  const auto payload = importer.pack(SharedValue::of(*texture));
  ASSERT_TRUE(payload.has_value());
  const auto back = importer.unpack(*payload);
  ASSERT_TRUE(back.has_value());
  ASSERT_NE(back->as<Texture>(), nullptr);
  EXPECT_EQ(back->as<Texture>()->levels, texture->levels);

  // The packed body does not check its levels; unpack must, before the texture is handed out.
  Texture short_level = *texture;
  // The level now has 7 bytes while width and height still call for 8.
  short_level.levels[0].pop_back();
  std::vector<std::uint8_t> damaged;
  packed::write_texture_body(short_level, damaged);
  EXPECT_FALSE(importer.unpack(damaged).has_value());
  EXPECT_FALSE(importer.unpack(std::vector<std::uint8_t>{1, 2, 3}).has_value());
}

// The first server decodes the PNG once and writes one payload. The second starts with counters at
// zero over the same folder, so 0 imports and 1 unpack show that its texture came from the cache.
TEST(TextureImporterAdapter, ASecondServerOverTheCacheUnpacksInsteadOfDecoding) {
  vesk_testing::ScratchDir dir;
  auto files = std::make_shared<MemorySource>();
  files->put("ui/icon.png", text_of(small_png()));
  std::vector<std::uint8_t> first_level;
  {
    AdapterServer first(files, dir.path() / "cache");
    const AssetHandle icon = first.server.load<Texture>("ui/icon.png");
    first.server.update();
    ASSERT_NE(first.server.get<Texture>(icon), nullptr);
    // Copied out, because the texture belongs to the first server, which is gone by the time of
    // the comparison.
    first_level = first.server.get<Texture>(icon)->levels[0];
    EXPECT_EQ(first.texture_calls->imports, 1);
    EXPECT_EQ(first.texture_calls->payloads, 1);
    EXPECT_EQ(first.texture_calls->unpacks, 0);
  }
  AdapterServer second(files, dir.path() / "cache");
  const AssetHandle icon = second.server.load<Texture>("ui/icon.png");
  second.server.update();
  ASSERT_NE(second.server.get<Texture>(icon), nullptr);
  EXPECT_EQ(second.server.get<Texture>(icon)->levels[0], first_level);
  EXPECT_EQ(second.texture_calls->imports, 0);
  EXPECT_EQ(second.texture_calls->unpacks, 1);
}

// Each run makes a new server over the same folder and loads the file under two different
// settings, so it must count 2 imports. A cache hit in the second run would lower that number.
TEST(CellImporterAdapter, ACellIsImportedAfreshOnEveryLoadAndNeverCached) {
  vesk_testing::ScratchDir dir;
  auto files = std::make_shared<MemorySource>();
  files->put("cells/terrain/3_-1_0.vcell", text_of(cell::test_writer::cell_file(cell::test_writer::sample_cell())));
  for (int run = 1; run <= 2; ++run) {
    AdapterServer s(files, dir.path() / "cache");
    const AssetHandle plain = s.server.load<CellContent>("cells/terrain/3_-1_0.vcell");
    // A new key for the same file: a new import too.
    const AssetHandle expected = s.server.load_with<CellImporter, CellContent>(
        CellExpectation{"voxel-terrain", cell::test_writer::kSampleWorldSeed, 3, 32.0f}, "cells/terrain/3_-1_0.vcell");
    s.server.update();
    s.server.update();
    ASSERT_NE(s.server.get<CellContent>(plain), nullptr) << status_text(s.server, plain);
    ASSERT_NE(s.server.get<CellContent>(expected), nullptr) << status_text(s.server, expected);
    EXPECT_EQ(*s.server.get<CellContent>(plain), cell::test_writer::sample_cell());
    EXPECT_EQ(s.cell_calls->imports, 2) << "run " << run;
    // Calls to pack are not checked, only that none of them gave a payload to store.
    EXPECT_EQ(s.cell_calls->payloads, 0);
    EXPECT_EQ(s.cell_calls->unpacks, 0);
  }
  EXPECT_EQ(files_in(dir.path() / "cache"), 0U);
}

// The first file's name says z = 1 while the cell inside says z = 0. The second file's name holds
// no coordinates, so only the seed in its settings can be at odds with the cell.
TEST(CellImporterAdapter, TheRequestsPathAndSettingsReachTheChecks) {
  auto files = std::make_shared<MemorySource>();
  const auto bytes = text_of(cell::test_writer::cell_file(cell::test_writer::sample_cell()));
  files->put("cells/terrain/3_-1_1.vcell", bytes);
  files->put("elsewhere/x.vcell", bytes);
  AdapterServer s(files);
  const AssetHandle misplaced = s.server.load<CellContent>("cells/terrain/3_-1_1.vcell");
  const AssetHandle wrong_seed = s.server.load_with<CellImporter, CellContent>(
      CellExpectation{"voxel-terrain", 7, 3, 32.0f}, "elsewhere/x.vcell");
  s.server.update();
  s.server.update();
  EXPECT_EQ(status_text(s.server, misplaced),
            "cells/terrain/3_-1_1.vcell: vesk.cell failed: cell was made by another generator, grid or seed (coord: "
            "expected CellCoord { x: 3, y: -1, z: 1 }, found CellCoord { x: 3, y: -1, z: 0 }); rebake it or mount the "
            "generator below the pack");
  const auto status = s.server.status(wrong_seed);
  // Checked before the std::get calls below, which throw on another alternative. The pointers
  // taken from here on lead into status, so it must stay alive.
  ASSERT_TRUE(status && std::holds_alternative<SlotFailed>(*status));
  const auto& failed = std::get<AssetError::ImportFailed>(std::get<SlotFailed>(*status).error->kind);
  const auto* error = dynamic_cast<const cell::CellError*>(failed.error.get());
  ASSERT_NE(error, nullptr);
  const auto* stale = std::get_if<cell::CellError::Stale>(&error->kind());
  ASSERT_NE(stale, nullptr);
  EXPECT_EQ(stale->field, "seed");
  // The cell carries a hash of its seed, so the error reports that hash in decimal and not the
  // seed it was baked with.
  EXPECT_EQ(stale->found, std::to_string(cell::test_writer::sample_cell().seed_hash));
}

}  // namespace
}  // namespace vesk_assets::adapters_testing
