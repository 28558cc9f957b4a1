// Paint-image resolution over the default server's importers, files on disk, jobs inline (so a
// pump runs them on the test's thread), into a software canvas's image store.
#include "framework/app/paint_images/server_paint_image_assets.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/paint_images/image_requests.h"
#include "framework/app/paint_images/resolve_paint_images.h"
#include "framework/app/paint_images/tests/image_op.h"
#include "framework/assets/default_asset_server.h"
#include "framework/assets/tests/server_test_doubles.h"
#include "framework/assets/texture/png_encode.h"
#include "framework/assets/texture/tests/ktx2_test_writer.h"
#include "framework/assets/texture/texture_importer.h"
#include "framework/assets/texture/texture_settings_json.h"
#include "framework/base/clock.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_app {
namespace {

namespace tex = vesk_assets::texture;
using testing::image_op;
using vesk_ui::PaintOp;

// A 4 x 4 image whose every texel differs, so a region shows where it was cut from.
std::vector<std::uint8_t> page_pixels() {
  std::vector<std::uint8_t> pixels;
  // Texel i holds the bytes i * 16 to i * 16 + 3, so texel 5 is 80, 81, 82, 83. The largest byte
  // is 15 * 16 + 3 = 243, so no value wraps and no two texels are equal.
  for (std::uint8_t i = 0; i < 16; ++i) {
    for (std::uint8_t c = 0; c < 4; ++c) pixels.push_back(static_cast<std::uint8_t>(i * 16 + c));
  }
  return pixels;
}

// The encoded bytes as a string, which is what the tests hand to write_file and what the failure
// test cuts in half with substr.
std::string png_text(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& pixels) {
  const auto png = tex::encode_rgba8_png(w, h, pixels);
  return {png->begin(), png->end()};
}

// Counts what reaches the canvas, by name.
class CountingSink final : public vesk_paint::PaintImageSink {
 public:
  // The size has no bearing on the tests: they look only at the canvas's image store and draw
  // nothing on it.
  vesk_paint::software::SoftwareCanvas canvas = vesk_paint::software::SoftwareCanvas::make(1, 1);
  // The comparator is part of the map's type, so the expected maps that a test compares with these
  // must name std::less<> too.
  std::map<std::string, int, std::less<>> images;
  std::map<std::string, int, std::less<>> regions;

  bool has_image(std::string_view name) const override { return canvas.has_image(name); }
  std::expected<void, std::string> insert_image(std::string_view name, const tex::Texture& texture) override {
    // Counted before the canvas answers, so a refused insert counts as well, and a second insert
    // of the same name shows as 2 where the canvas alone would hide it.
    ++images[std::string(name)];
    return canvas.insert_image(name, texture);
  }
  std::expected<void, std::string> insert_atlas_region(std::string_view name, std::string_view page, std::uint32_t x,
                                                       std::uint32_t y, std::uint32_t w, std::uint32_t h) override {
    ++regions[std::string(name)];
    return canvas.insert_atlas_region(name, page, x, y, w, h);
  }
  void set_display_size(std::string_view name, float w, float h) override { canvas.set_display_size(name, w, h); }
};

// Several surfaces over one asset server: each has its own state and sink, while all of them share
// one ServerPaintImageAssets, so a load or a message can be checked for being shared. Members are
// initialised in declaration order, so the scratch directory exists before the server that reads
// it and the server before the assets that wrap it; keep that order when adding members.
struct ServerSurfaces {
  explicit ServerSurfaces(std::size_t surfaces = 1) : states(surfaces), sinks(surfaces) {
    // The body runs after every member is initialised, so `assets` is already set although it is
    // declared further down.
    for (auto& state : states) state.assets = assets;
  }
  // Frames on every surface until `done` holds or `limit` frames have run; inline jobs need one
  // pump each, so a handful always suffices for the few files of a test.
  template <class Done>
  bool frames_until(const std::vector<PaintOp>& ops, Done done, int limit = 20) {
    for (int frame = 0; frame < limit; ++frame) {
      // Every surface gets its frame before `done` is asked, so a condition over two surfaces is
      // never judged halfway through a frame.
      for (std::size_t i = 0; i < states.size(); ++i) resolve_paint_images(states[i], ops, sinks[i], clock);
      if (done()) return true;
    }
    return false;
  }
  // Null when the surface holds no request under the key. The pointer leads into the surface's own
  // table, so read it before running more frames.
  const ImageRequest* request(std::string_view key, std::size_t surface = 0) const {
    const auto found = states[surface].requests.find(key);
    return found == states[surface].requests.end() ? nullptr : &found->second;
  }

  vesk_testing::ScratchDir root{"paint-assets"};
  std::shared_ptr<vesk_assets::AssetServer> server = vesk_assets::make_default_asset_server(root.path(), 0);
  std::shared_ptr<ServerPaintImageAssets> assets = std::make_shared<ServerPaintImageAssets>(server);
  std::vector<PaintImageState> states;
  std::vector<CountingSink> sinks;
  vesk::ManualClock clock;
};

TEST(ServerPaintImages, TheApplicationImageSettingsText) {
  // The text is compared whole, so a new settings field or a changed default fails here. All four
  // capabilities being off is what makes the bc1 file of the failure test unusable.
  EXPECT_EQ(tex::TextureImporter::settings_json(application_image_settings()),
            R"({"usage":"Color","mipmaps":false,"capabilities":{"bc":false,"astc_ldr":false,"astc_hdr":false,"etc2":false}})");
}

TEST(ServerPaintImages, WithoutAnAtlasFileTheTableIsEmptyAndNothingIsSaid) {
  ServerSurfaces s;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(ensure_sprite_atlas(s.states[0]).has_value());  // asked for, still loading
  // std::get throws unless the first call moved the state on to AtlasRequested, so this line
  // checks that step as well as fetching the handle.
  const auto handle = std::get<AtlasRequested>(s.states[0].atlas).handle;
  EXPECT_FALSE(s.assets->sprite_table(handle).has_value());
  const auto table = ensure_sprite_atlas(s.states[0]);
  // The capture spans both calls and the query between them, so a message about the absent file
  // would be caught whichever step wrote it.
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(table.has_value());
  // A missing atlas is answered by a table without entries, not by a null pointer, so the optional
  // and the pointer are checked apart before the table is read.
  ASSERT_NE(*table, nullptr);
  EXPECT_TRUE((*table)->pages.empty());
  EXPECT_TRUE((*table)->sprites.empty());
  EXPECT_EQ(said, "");
  EXPECT_EQ(s.assets->held_loads(), 0U);  // the atlas load is let go once answered
}

TEST(ServerPaintImages, AnUnusableAtlasIsSaidOnceAndImagesLoadAsPaths) {
  ServerSurfaces s;
  // The sprite refers to page index 0 while the page list is empty, which makes the whole table
  // unusable. The sprite's name is also a real file, so the image can still arrive by its path.
  vesk_testing::write_file(s.root.path() / "vesk.atlas.json",
                           R"({"pages": [], "sprites": {"icons/a.png": [0, [0, 0, 1, 1]]}})");
  vesk_testing::write_file(s.root.path() / "icons" / "a.png", png_text(4, 4, page_pixels()));
  ::testing::internal::CaptureStderr();
  const std::vector<PaintOp> ops{image_op("icons/a.png")};
  const bool shown = s.frames_until(ops, [&] { return s.sinks[0].has_image("icons/a.png"); });
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(said.starts_with("vesk: vesk.atlas.json is not used: ")) << said;
  // Each message ends in a newline, so one newline over all the frames run means that the
  // complaint was not repeated frame by frame.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("sprite icons/a.png names a missing page"), std::string::npos) << said;
}

TEST(ServerPaintImages, ARequestMadeTwiceIsOneSlotAndOneJob) {
  ServerSurfaces s;
  vesk_testing::write_file(s.root.path() / "icons" / "x.png", png_text(4, 4, page_pixels()));
  PaintImageState& state = s.states[0];
  // A ready, empty table is put in by hand so that no atlas load is started; the counts below then
  // belong to the image alone.
  state.atlas = AtlasReady{std::make_shared<const vesk_assets::atlas::SpriteTable>()};
  request_image(state, "icons/x.png");
  request_image(state, "icons/x.png");
  EXPECT_EQ(state.requests.size(), 1U);
  EXPECT_EQ(s.assets->held_loads(), 1U);
  // Nothing has pumped the server yet, so the job is still queued and can be counted.
  EXPECT_EQ(vesk_assets::server_testing::queued_jobs(*s.server), 1U);
}

TEST(ServerPaintImages, SurfaceImagesHaveOneLevelAndAKeyOfTheirOwn) {
  ServerSurfaces s;
  vesk_testing::write_file(s.root.path() / "icons" / "x.png", png_text(4, 4, page_pixels()));
  // The same file is asked for twice, here with the application's image settings and below with
  // the importer's defaults. The two must land in different slots, or one caller would get the
  // texture made for the other.
  const PaintAssetHandle surface = s.assets->load(*vesk_assets::AssetPath::parse("icons/x.png"));
  const vesk_assets::AssetHandle plain = s.server->load<tex::Texture>("icons/x.png");
  EXPECT_NE(plain.index(), surface.index);
  // Two loads are waiting, and inline jobs need one pump each.
  s.assets->pump();
  s.assets->pump();
  const auto surface_texture = s.server->get<tex::Texture>(surface.index, surface.generation);
  ASSERT_NE(surface_texture, nullptr);
  EXPECT_EQ(surface_texture->levels.size(), 1U);
  ASSERT_NE(s.server->get<tex::Texture>(plain), nullptr);
  // A full chain for 4 x 4 is 4 x 4, 2 x 2 and 1 x 1, hence three levels against the single one
  // above.
  EXPECT_EQ(s.server->get<tex::Texture>(plain)->levels.size(), 3U);  // the importer's default keeps mipmaps
}

TEST(ServerPaintImages, ASpriteNameBringsItsPageOnceAndARegionOfItsPixels) {
  ServerSurfaces s;
  // A sprite's numbers are its page index and then x, y, width and height: ui/close.png takes
  // columns 1 and 2 of rows 2 and 3 of page 0.
  vesk_testing::write_file(s.root.path() / "vesk.atlas.json",
                           R"({"pages": ["ui/page0.png"], "sprites": {"ui/close.png": [0, [1, 2, 2, 2]],
                               "ui/ok.png": [0, [0, 0, 1, 1]]}})");
  vesk_testing::write_file(s.root.path() / "ui" / "page0.png", png_text(4, 4, page_pixels()));
  // One op writes the name with the assets/ prefix and one without. Both must find their sprite,
  // and the sink is given each name just as the op wrote it.
  const std::vector<PaintOp> ops{image_op("assets/ui/close.png"), image_op("ui/ok.png")};
  ASSERT_TRUE(s.frames_until(ops, [&] {
    return s.sinks[0].has_image("assets/ui/close.png") && s.sinks[0].has_image("ui/ok.png");
  }));
  // The condition never holds, so exactly three more frames run and the counts below would rise if
  // any of them inserted again.
  s.frames_until(ops, [] { return false; }, 3);  // later frames add nothing

  CountingSink& sink = s.sinks[0];
  // Only the page is inserted as an image, under its own path; the sprites appear solely as
  // regions cut from it.
  EXPECT_EQ(sink.images, (std::map<std::string, int, std::less<>>{{"ui/page0.png", 1}}));
  EXPECT_EQ(sink.regions, (std::map<std::string, int, std::less<>>{{"assets/ui/close.png", 1}, {"ui/ok.png", 1}}));
  const auto& region = sink.canvas.images.at("assets/ui/close.png");
  ASSERT_EQ(region.width, 2U);
  ASSERT_EQ(region.height, 2U);
  const std::vector<std::uint8_t> page = page_pixels();
  std::vector<std::uint8_t> expected;
  for (std::uint32_t y = 2; y < 4; ++y) {
    // Four bytes a texel and four texels a row: y = 2 copies bytes 36 to 43 and y = 3 copies bytes
    // 52 to 59, together the 16 bytes of a 2 x 2 region.
    expected.insert(expected.end(), page.begin() + (y * 4 + 1) * 4, page.begin() + (y * 4 + 3) * 4);
  }
  EXPECT_EQ(region.pixels, expected);
  EXPECT_EQ(s.states[0].requests.size(), 1U);  // both sprites share the page's one request
}

TEST(ServerPaintImages, FailuresEndUnavailableOrUndecodableAndAreSaidOnce) {
  ServerSurfaces s(2);
  const std::string png = png_text(4, 4, page_pixels());
  vesk_testing::write_file(s.root.path() / "icons" / "cut-short.png", png.substr(0, png.size() / 2));
  vesk_testing::write_file(s.root.path() / "icons" / "bc1.ktx2",
                           [] {
                             // A single 4 x 4 block of 8 bytes. The import is refused for the
                             // capability that its format needs, which the application settings
                             // turn off.
                             const auto bytes = tex::testing::write_ktx2(
                                 {.vk_format = 133, .width = 4, .height = 4, .levels = {{std::vector<std::uint8_t>(8)}}});
                             return std::string(bytes.begin(), bytes.end());
                           }());
  const std::vector<PaintOp> ops{image_op("icons/server-missing.png"), image_op("icons/cut-short.png"),
                                 image_op("icons/bc1.ktx2")};
  const auto settled = [&] {
    for (std::size_t surface = 0; surface < 2; ++surface) {
      for (std::string_view key : {"icons/server-missing.png", "icons/cut-short.png", "icons/bc1.ktx2"}) {
        const ImageRequest* request = s.request(key, surface);
        // A missing request counts as unsettled, so once this holds, the request pointers read
        // below cannot be null.
        if (!request || request->stage == RequestStage::loading) return false;
      }
    }
    return true;
  };
  ::testing::internal::CaptureStderr();
  const bool done = s.frames_until(ops, settled);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done) << said;
  for (std::size_t surface = 0; surface < 2; ++surface) {
    EXPECT_EQ(s.request("icons/server-missing.png", surface)->stage, RequestStage::failed);
    // A damaged file and a format the settings rule out both end as texture_failed, while a file
    // that could not be read at all ends as failed.
    EXPECT_EQ(s.request("icons/cut-short.png", surface)->stage, RequestStage::texture_failed);
    EXPECT_EQ(s.request("icons/bc1.ktx2", surface)->stage, RequestStage::texture_failed);
  }
  // One line per name, whichever surface met it first.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;
  EXPECT_NE(said.find("error: vesk: asset icons/server-missing.png failed to load: "), std::string::npos) << said;
  EXPECT_NE(said.find("needs the BC (bc) capability"), std::string::npos) << said;

  // The same path and settings lead back to the slot the surfaces used. No pump follows, so the
  // failed status read next can only come from that earlier load.
  const auto bc1 = s.server->load_with<tex::TextureImporter, tex::Texture>(application_image_settings(), "icons/bc1.ktx2");
  const auto status = s.server->status(bc1);
  ASSERT_TRUE(status && std::holds_alternative<vesk_assets::SlotFailed>(*status));
  const auto& failed =
      std::get<vesk_assets::AssetError::ImportFailed>(std::get<vesk_assets::SlotFailed>(*status).error->kind);
  // The error is held through a base type; the cast gives null if something other than the texture
  // importer's own error was stored.
  const auto* error = dynamic_cast<const tex::TextureImportError*>(failed.error.get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->error().kind, tex::TextureError::Kind::MissingCapability);
}

TEST(ServerPaintImages, FailureKindsFollowTheErrorNotItsText) {
  using vesk_assets::AssetError;
  using vesk_assets::SourceError;
  const auto path = *vesk_assets::AssetPath::parse("a.png");
  struct Row {
    AssetError error;
    PaintAssetFailure::Kind kind;
  };
  // Both import rows carry the same path and importer name, so only the dynamic type of the stored
  // error can tell them apart.
  const Row rows[] = {
      {AssetError{AssetError::Source{SourceError{SourceError::StillDownloading{"a.png"}}, path}},
       PaintAssetFailure::Kind::still_downloading},
      {AssetError{AssetError::Source{SourceError{SourceError::NotFound{"a.png"}}, path}}, PaintAssetFailure::Kind::other},
      {AssetError{AssetError::ImportFailed{path, "vesk.texture",
                                           std::make_shared<const tex::TextureImportError>(tex::TextureError::image("x"))}},
       PaintAssetFailure::Kind::texture_decode},
      // The same text from another importer's error is not a decoding failure.
      {AssetError{AssetError::ImportFailed{path, "vesk.texture",
                                           std::make_shared<const vesk_assets::ImporterPanic>("image decode failed: x")}},
       PaintAssetFailure::Kind::other},
  };
  for (const Row& row : rows) {
    const PaintAssetFailure failure = paint_asset_failure(row.error);
    EXPECT_EQ(failure.kind, row.kind) << failure.text;
    // Whatever the kind, the text is the asset error's own wording, unchanged.
    EXPECT_EQ(failure.text, vesk_assets::to_string(row.error));
  }
}

}  // namespace
}  // namespace vesk_app
