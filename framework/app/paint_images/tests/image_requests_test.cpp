/*
 * Runs resolve_paint_images frame by frame against a scripted asset server and checks the path of
 * an image name from request to sink. Host joins the shared state, the fake server, a recording
 * sink and a hand-driven clock. One image needs several frames, because the atlas has to be
 * answered before the image itself is asked for. Failures are checked through captured stderr, and
 * since a reported name stays quiet for the rest of the process, failing cases need names that no
 * other test has used up.
 */
#include "framework/app/paint_images/tests/image_op.h"
#include "framework/app/paint_images/image_requests.h"

#include <gtest/gtest.h>

#include <chrono>

#include "framework/app/paint_images/image_overrides.h"
#include "framework/app/paint_images/resolve_paint_images.h"
#include "framework/app/paint_images/tests/fake_paint_image_assets.h"
#include "framework/assets/texture/png_encode.h"
#include "framework/paint/software/software_canvas.h"

namespace vesk_app {
namespace {

using namespace std::chrono_literals;
using testing::FakePaintImageAssets;
using testing::ScriptedAtlas;
using testing::ScriptedFailure;
using testing::ScriptedPng;
using vesk_ui::PaintOp;
using Kind = PaintAssetFailure::Kind;

using testing::image_op;

// A w x h PNG whose texels all hold `rgba`.
std::vector<std::uint8_t> png(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t i = 0; i < w * h; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  return *vesk_assets::texture::encode_rgba8_png(w, h, pixels);
}

// Packs three bytes into 24 bits and emits them as four 6-bit digits. Missing bytes count as zero
// and their digits become '=': {1, 2, 3} gives the values 0, 16, 8, 3, so "AQID", while {1} alone
// gives "AQ==".
std::string base64(std::span<const std::uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t n = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                            (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

// Forwards to a canvas and records what was inserted, in order; can refuse the next insertion.
class RecordingSink final : public vesk_paint::PaintImageSink {
 public:
  vesk_paint::software::SoftwareCanvas canvas = vesk_paint::software::SoftwareCanvas::make(1, 1);
  std::vector<std::string> inserted;
  // Counts down on insert_image only; atlas regions are not refused.
  int refusals = 0;

  bool has_image(std::string_view name) const override { return canvas.has_image(name); }
  std::expected<void, std::string> insert_image(std::string_view name, const vesk_assets::texture::Texture& t) override {
    if (refusals > 0) {
      --refusals;
      return std::unexpected(std::string("the sink is full"));
    }
    // Recorded after the refusal check but before the canvas answers, so the list holds the
    // insertions passed on, whether or not the canvas took them.
    inserted.emplace_back(name);
    return canvas.insert_image(name, t);
  }
  std::expected<void, std::string> insert_atlas_region(std::string_view name, std::string_view page, std::uint32_t x,
                                                       std::uint32_t y, std::uint32_t w, std::uint32_t h) override {
    // Name and page share one entry, so a single vector comparison checks both the pairing and the
    // order against the page's own insertion.
    inserted.push_back(std::string(name) + " <- " + std::string(page));
    return canvas.insert_atlas_region(name, page, x, y, w, h);
  }
  void set_display_size(std::string_view name, float w, float h) override { canvas.set_display_size(name, w, h); }
};

struct Host {
  std::shared_ptr<FakePaintImageAssets> assets = std::make_shared<FakePaintImageAssets>();
  RecordingSink sink;
  PaintImageState state;
  vesk::ManualClock clock;

  Host() {
    state.assets = assets;
    // An unscripted path stays loading in the fake, and names wait for the atlas, so without this
    // empty table no test image would ever be requested.
    assets->script["vesk.atlas.json"] = ScriptedAtlas{};
  }
  PaintImageResolution frame(const std::vector<PaintOp>& ops) { return resolve_paint_images(state, ops, sink, clock); }
  // Frames until the named image is in the sink, at most `limit`.
  int frames_until_present(const std::vector<PaintOp>& ops, std::string_view name, int limit = 8) {
    // The sink is checked after each frame, so the result counts from 1, and -1 means the limit
    // ran out; callers test for a value above 0.
    for (int i = 1; i <= limit; ++i) {
      frame(ops);
      if (sink.has_image(name)) return i;
    }
    return -1;
  }
  // at throws when no request is recorded under the key, which fails the test instead of inventing
  // a stage.
  RequestStage stage(std::string_view key) const { return state.requests.at(std::string(key)).stage; }
};

TEST(ImageRequests, AssetNamesAreRequestedStrippedAndInsertedAsWritten) {
  Host host;
  host.assets->script["icons/mic.png"] = ScriptedPng{png(2, 2, {9, 8, 7, 255})};
  const std::vector<PaintOp> ops{image_op("./assets/icons/mic.png"), image_op("scene:world")};
  EXPECT_GT(host.frames_until_present(ops, "./assets/icons/mic.png"), 0);
  // The server sees the path without "./assets/", while the sink gets the name exactly as the op
  // wrote it, since has_image is asked with that name. "scene:world" reaches neither.
  EXPECT_EQ(host.assets->loads, (std::vector<std::string>{"vesk.atlas.json", "icons/mic.png"}));
  EXPECT_EQ(host.sink.inserted, std::vector<std::string>{"./assets/icons/mic.png"});
  EXPECT_EQ(host.state.delivered, 1u);
  // Settled: once the image has faded in, the revision stops changing and no list is rewritten.
  host.clock.advance(200ms);
  // The 200ms step is longer than the 180ms fade, so no opacity needs rewriting and ops stays
  // empty.
  const auto settled = host.frame(ops);
  EXPECT_FALSE(settled.ops);
  EXPECT_EQ(host.frame(ops).revision, settled.revision);
  EXPECT_FALSE(image_work_pending(host.state));
}

TEST(ImageRequests, FailedLoadsEndInTheirStateAndAreReportedOnce) {
  struct Case {
    const char* name;
    std::optional<PaintAssetFailure> failure;  // none: the slot is handed to another asset
    RequestStage stage;
    const char* report;  // empty: nothing printed
  };
  // The failure kind picks the final stage: still_downloading keeps the request loading and
  // silent, texture_decode ends in texture_failed, and other ends in failed. The text in the slot
  // is printed unchanged after the common prefix.
  const Case cases[] = {
      {"late.png", PaintAssetFailure{Kind::still_downloading, "asset late.png is still downloading"},
       RequestStage::loading, ""},
      {"bad.png", PaintAssetFailure{Kind::texture_decode, "image decode failed: x"}, RequestStage::texture_failed,
       "error: vesk: asset bad.png failed to load: image decode failed: x\n"},
      {"gone.png", PaintAssetFailure{Kind::other, "asset gone.png does not exist"}, RequestStage::failed,
       "error: vesk: asset gone.png failed to load: asset gone.png does not exist\n"},
      {"lost.png", std::nullopt, RequestStage::failed,
       "error: vesk: asset lost.png failed to load: the asset server lost the request\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    // "lost.png" gets no script entry, so its slot is still loading when its generation changes
    // below.
    if (c.failure) host.assets->script[c.name] = ScriptedFailure{*c.failure};
    const std::vector<PaintOp> ops{image_op(c.name)};
    ::testing::internal::CaptureStderr();
    host.frame(ops);  // asks for the atlas
    host.frame(ops);  // the atlas is known: asks for the image
    // This has to follow the frame that asked for the image, because reuse_slot only touches slots
    // that already exist.
    if (!c.failure) host.assets->reuse_slot(c.name);
    // The extra frames give the failure time to settle and would also bring out a repeated report,
    // as the captured text is compared whole.
    for (int i = 0; i < 3; ++i) host.frame(ops);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report);
    EXPECT_EQ(host.stage(c.name), c.stage);
    // A failed image is not asked for again, and draws nothing instead of a spinner.
    EXPECT_EQ(std::ranges::count(host.assets->loads, std::string(c.name)), 1);
    host.clock.advance(2s);
    // Two seconds is past the half second after which a waiting image spins, so a phase is
    // expected for "late.png" and for none of the others.
    const auto spun = host.frame(ops);
    EXPECT_EQ(host.state.loading_phases.contains(c.name), c.stage == RequestStage::loading);
    (void)spun;
  }
}

TEST(ImageRequests, EmbeddedImages) {
  const std::string payload = base64(png(1, 1, {1, 2, 3, 4}));
  // The break falls after eight characters, between two base64 groups of four. A newline there is
  // accepted, while the vertical tab in the next string makes the whole URI fail.
  const std::string split = payload.substr(0, 8) + "\n" + payload.substr(8);
  const std::string with_tab = payload.substr(0, 8) + "\v" + payload.substr(8);
  struct Case {
    std::string uri;
    bool decodes;
    std::string report;
  };
  // The third URI is well-formed base64 but holds no PNG, and the last has a good payload but
  // lacks the ";base64" marker; both must end as texture failures.
  const Case cases[] = {
      {"data:image/png;base64," + split, true, ""},
      {"data:image/png;base64," + with_tab, false, "error: vesk: asset embedded image failed to load: image decode failed: "},
      // "embedded image" has been reported once in this process: later failures say nothing.
      {"data:image/png;base64,AAAA", false, ""},
      {"data:image/png," + payload, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    Host host;
    const std::vector<PaintOp> ops{image_op(c.uri)};
    ::testing::internal::CaptureStderr();
    const int frames = host.frames_until_present(ops, c.uri, 4);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(frames > 0, c.decodes);
    // An embedded image's request is keyed by its whole URI, not by the "embedded image" label
    // used in the report.
    EXPECT_EQ(host.stage(c.uri), c.decodes ? RequestStage::deliverable : RequestStage::texture_failed);
    if (c.report.empty()) {
      EXPECT_EQ(printed, "");
    } else {
      // Only the start is compared, because the rest is the decoder's own wording.
      EXPECT_TRUE(printed.starts_with(c.report)) << printed;
    }
    // Decoded in place: the server is never asked for it.
    EXPECT_EQ(host.assets->loads, std::vector<std::string>{"vesk.atlas.json"});
  }
}

TEST(ImageRequests, ASinkRefusalDropsTheRequestSoTheNameIsAskedAgain) {
  Host host;
  host.assets->script["refused.png"] = ScriptedPng{png(1, 1, {0, 0, 0, 255})};
  // One refusal hits the first insertion only. The request is then dropped, a later frame loads
  // the path again and the second insertion goes through, hence the two loads counted at the end.
  host.sink.refusals = 1;
  const std::vector<PaintOp> ops{image_op("refused.png")};
  ::testing::internal::CaptureStderr();
  EXPECT_GT(host.frames_until_present(ops, "refused.png"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "error: vesk: asset refused.png failed to load: the sink is full\n");
  EXPECT_EQ(std::ranges::count(host.assets->loads, std::string("refused.png")), 2);
}

TEST(ImageRequests, AtlasSpritesInsertTheirPageFirstThenTheirRegion) {
  Host host;
  vesk_assets::atlas::SpriteTable table;
  table.pages = {"ui/page0.png"};
  // The two 2 x 2 sprites lie side by side on the 4 x 2 page: "close" starts at x 0 and "ok" at x
  // 2.
  table.sprites["close"] = {0, {0, 0, 2, 2}};
  table.sprites["ok"] = {0, {2, 0, 2, 2}};
  host.assets->script["vesk.atlas.json"] = ScriptedAtlas{table};
  host.assets->script["ui/page0.png"] = ScriptedPng{png(4, 2, {5, 5, 5, 255})};
  const std::vector<PaintOp> ops{image_op("assets/close"), image_op("ok")};
  host.frame(ops);  // the atlas is asked for: both names wait
  // Names wait in their stripped form, so "assets/close" is listed as "close".
  EXPECT_EQ(host.state.pending_names, (std::vector<std::string>{"close", "ok"}));
  EXPECT_GT(host.frames_until_present(ops, "ok"), 0);
  // A region refers to its page by name, so the page goes in first. The page keeps its path from
  // the table, while each region takes the name written in its op.
  EXPECT_EQ(host.sink.inserted,
            (std::vector<std::string>{"ui/page0.png", "assets/close <- ui/page0.png", "ok <- ui/page0.png"}));
  EXPECT_EQ(std::ranges::count(host.assets->loads, std::string("ui/page0.png")), 1);
  // One page and two regions make three deliveries from a single image load.
  EXPECT_EQ(host.state.delivered, 3u);
}

TEST(ImageRequests, AppearancesMoveToTheirAtlasPageKeepingTheFurtherStage) {
  PaintImageState state;
  vesk_assets::atlas::SpriteTable table;
  table.pages = {"page.png"};
  table.sprites["a"] = {0, {0, 0, 1, 1}};
  table.sprites["b"] = {0, {1, 0, 1, 1}};
  table.sprites["c"] = {0, {0, 0, 1, 1}};
  table.sprites["d"] = {0, {1, 0, 1, 1}};
  // The atlas is set as ready and no asset server is given, so the call with an empty op list has
  // only the appearances to move.
  state.atlas = AtlasReady{std::make_shared<const vesk_assets::atlas::SpriteTable>(table)};
  state.appearances = {{"a", {0, 10}}, {"b", {2, 30}}, {"plain", {1, 5}}};
  RecordingSink sink;
  vesk::ManualClock clock;
  resolve_paint_images(state, {}, sink, clock);
  EXPECT_TRUE(state.atlas_keyed);
  // "a" and "b" merge under "page.png", which takes stage 2 from "b" over stage 0 from "a".
  // "plain" is no sprite and keeps its own key.
  ASSERT_EQ(state.appearances.size(), 2u);
  EXPECT_EQ(state.appearances.at("page.png").stage, 2);
  EXPECT_EQ(state.appearances.at("plain").stage, 2);  // its fade was over long ago

  // Equal stages keep the earlier time.
  PaintImageState equal;
  // A fresh state has not had its appearances moved yet, so the step runs again here. "c" at 40
  // and "d" at 20 share stage 0, and the merged entry keeps 20.
  equal.atlas = state.atlas;
  equal.appearances = {{"c", {0, 40}}, {"d", {0, 20}}};
  resolve_paint_images(equal, {}, sink, clock);
  EXPECT_EQ(equal.appearances.at("page.png").since_ms, 20);
}

}  // namespace
}  // namespace vesk_app
