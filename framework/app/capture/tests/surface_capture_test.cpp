/*
 * Checks captures of a presented frame at three levels: the arithmetic from points to pixels, the
 * copying and caching of pixels, and the service jobs that use both. The SurfaceCapture fixture
 * sends the files to a scratch folder and supplies a small frame in which each pixel's bytes tell
 * its index, so a wrong offset shows in the decoded image. Its source counts its calls, which
 * makes the cache visible. The job tests go through a HostWindow, whose frame counter, logical
 * width and canvas are set by hand.
 */
#include "framework/app/capture/surface_capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "framework/app/capture/capture_jobs.h"
#include "framework/app/capture/tests/capture_png.h"
#include "framework/testing/scratch_dir.h"

namespace {

using namespace vesk_app;
using vesk_host_services::CaptureOp;
using vesk_host_services::Region;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CaptureRegion, PointsBecomeAPixelRectangleOfThePresentedFrame) {
  // 100 points across 200 pixels: 2 pixels per point.
  const CaptureSurface surface{100.0F, 1, {200, 160}};
  struct Case {
    Region region;
    CaptureSurface surface;
    std::expected<CaptureRect, std::string> rect;
  };
  const std::string no_area = "the capture region has no area";
  const std::string outside = "the capture region lies outside the surface";
  const std::string nothing = "nothing has been presented yet";
  // In the third case x runs from -20 to 40 and y from 140 to 240, clamped to 0..40 and 140..160.
  // In the "outside" cases both edges clamp to one value: 300 and 320 to 200, or -60 and -40 to 0.
  const Case cases[] = {
      {{0.5, 0.5, 1, 1}, surface, CaptureRect{1, 1, 2, 2}},
      {{0, 0, 100, 80}, surface, CaptureRect{0, 0, 200, 160}},
      {{-10, 70, 30, 50}, surface, CaptureRect{0, 140, 40, 20}},  // clamped to the frame
      {{10, 10, 0, 20}, surface, std::unexpected(no_area)},
      {{kNaN, 0, 5, 5}, surface, std::unexpected(no_area)},
      {{0, 0, 5, -1}, surface, std::unexpected(no_area)},
      {{0, 0, std::numeric_limits<double>::infinity(), 5}, surface, std::unexpected(no_area)},
      {{150, 0, 10, 10}, surface, std::unexpected(outside)},
      {{0, -30, 10, 10}, surface, std::unexpected(outside)},
      {{0, 0, 5, 5}, {0.0F, 1, {200, 160}}, std::unexpected(nothing)},
      {{0, 0, 5, 5}, {100.0F, 0, {200, 160}}, std::unexpected(nothing)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(capture_region_to_pixels(c.region, c.surface), c.rect)
        << c.region.x << "," << c.region.y << "," << c.region.width << "," << c.region.height;
  }
}

class SurfaceCapture : public ::testing::Test {
 protected:
  // Captures go to the runtime folder only if it is private to the user, hence the mode 0700
  // before the variable is pointed at it.
  void SetUp() override {
    ::chmod(scratch.path().c_str(), 0700);
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved = old;
    ::setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
  }
  void TearDown() override {
    // If the variable was unset before the test, it is unset again and not left empty.
    if (saved) ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }

  // A 3 × 2 frame whose pixel i holds the bytes (i, 10 + i, 20 + i, 255).
  static PresentedFrameStore presented() {
    // The non-zero pixel source marks a frame as presented, while the pixels stay empty, so the
    // first capture has to ask the source.
    PresentedFrameStore store;
    store.pixel_source = 1;
    store.size = {3, 2};
    return store;
  }
  static std::vector<std::uint8_t> frame_pixels() {
    std::vector<std::uint8_t> pixels;
    for (std::uint8_t i = 0; i < 6; ++i) pixels.insert(pixels.end(), {i, std::uint8_t(10 + i), std::uint8_t(20 + i), 255});
    return pixels;
  }

  vesk_testing::ScratchDir scratch{"surface-capture"};
  std::optional<std::string> saved;
  int source_reads = 0;
  // Captures the fixture itself, so the count belongs to one test and starts at 0 each time.
  PresentedPixelSource source = [this]() -> std::expected<std::vector<std::uint8_t>, std::string> {
    ++source_reads;
    return frame_pixels();
  };
};

TEST_F(SurfaceCapture, RegionsAreCopiedRowByRowFromPixelsReadOncePerFrame) {
  PresentedFrameStore store = presented();
  auto whole = capture_primary_surface(store, std::nullopt, source);
  ASSERT_TRUE(whole) << whole.error();
  auto decoded = vesk_app::testing::decode_png_file(whole->path);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels, frame_pixels());
  EXPECT_EQ(std::make_pair(whole->width, whole->height), std::make_pair(3u, 2u));

  auto corner = capture_primary_surface(store, CaptureRect{1, 1, 2, 1}, source);
  ASSERT_TRUE(corner) << corner.error();
  decoded = vesk_app::testing::decode_png_file(corner->path);
  ASSERT_TRUE(decoded);
  // The rectangle starts at x 1, y 1 in rows of 3, so its pixels are 1 + 1 × 3 = 4 and 5.
  EXPECT_EQ(decoded->pixels, (std::vector<std::uint8_t>{4, 14, 24, 255, 5, 15, 25, 255}));
  // Two captures but one read: the second took its rows from the pixels kept in the store.
  EXPECT_EQ(source_reads, 1);

  // A last row past the pixels; the cached pixels survive the failure.
  auto past = capture_primary_surface(store, CaptureRect{1, 1, 2, 2}, source);
  // Row 0 of the rectangle ends at byte 24, just where the frame ends; row 1 would run from byte
  // 28 to 36.
  EXPECT_EQ(past, std::unexpected(std::string("the presented frame is smaller than its surface")));
  EXPECT_EQ(store.pixels, frame_pixels());
}

TEST_F(SurfaceCapture, NothingPresentedAndAFailingSourceAreErrors) {
  PresentedFrameStore never;
  EXPECT_EQ(capture_primary_surface(never, std::nullopt, source),
            std::unexpected(std::string("nothing has been presented yet")));
  PresentedFrameStore store = presented();
  // Does not touch the fixture's counter, so the count checked at the end speaks only for the
  // store that never had a frame.
  const PresentedPixelSource failing = []() -> std::expected<std::vector<std::uint8_t>, std::string> {
    return std::unexpected(std::string("capture: device lost"));
  };
  EXPECT_EQ(capture_primary_surface(store, std::nullopt, failing), std::unexpected(std::string("capture: device lost")));
  // Nothing is cached after a failed read, so a later capture would ask the source again.
  EXPECT_TRUE(store.pixels.empty());
  // The store without a frame was refused before its source was called.
  EXPECT_EQ(source_reads, 0);
}

TEST_F(SurfaceCapture, JobsRefuseTheFullWindowAndMeasureRegionsAgainstTheWindow) {
  HostWindow window = new_host_window(WindowSpec{});
  window.presented_frame = presented();
  // Three points across three pixels make one pixel per point, so the region of 1 × 2 points below
  // must come out as 1 × 2 pixels.
  window.product_root.ui_host.width = 3.0F;
  window.frame_driver.frame_counter = 1;
  const CaptureOp full_window{vesk_host_services::capture_target::FullWindow{}, "image/png", std::nullopt, std::nullopt};
  // The window has a presented frame here, so the refusal is about the target and not about
  // missing pixels.
  EXPECT_EQ(perform_capture_op(window, full_window, source), std::unexpected(std::string(kFullWindowRefused)));

  const CaptureOp region{vesk_host_services::capture_target::PrimarySurface{}, "image/png", std::nullopt,
                         Region{2, 0, 1, 2}};
  auto captured = perform_capture_op(window, region, source);
  ASSERT_TRUE(captured) << captured.error();
  EXPECT_EQ(std::make_pair(captured->width, captured->height), std::make_pair(1u, 2u));

  const CaptureOp no_area{vesk_host_services::capture_target::PrimarySurface{}, "image/png", std::nullopt,
                          Region{0, 0, 0, 2}};
  EXPECT_EQ(perform_capture_op(window, no_area, source), std::unexpected(std::string("the capture region has no area")));
}

TEST_F(SurfaceCapture, AFramesJobsAreAnsweredInOrderFromItsCanvasAndAFailureLetsTheNextGoOn) {
  HostWindow window = new_host_window(WindowSpec{});
  window.surface_frame.canvas = vesk_paint::software::SoftwareCanvas::make(3, 2);
  // The canvas already holds pixels before the first round, yet that round is refused: a canvas
  // alone does not count as a presented frame.
  window.surface_frame.canvas.pixels = frame_pixels();
  window.product_root.ui_host.width = 3.0F;
  const vesk::ManualClock clock;
  std::vector<std::string> answers;
  // Each job adds one entry, its size or its error text, so the list shows both the order of the
  // answers and that none was skipped.
  const CaptureCompletion complete = [&](const CaptureOp&, std::expected<CaptureResult, std::string> outcome) {
    answers.push_back(outcome ? fmt::format("{}x{}", outcome->width, outcome->height) : outcome.error());
  };
  const std::string list =
      R"([{"target":"PrimarySurface","mime":"image/png"},{"target":"FullWindow","mime":"image/png"},)"
      R"({"target":"PrimarySurface","mime":"image/png","region":{"x":1,"y":0,"width":2,"height":1}}])";
  answer_capture_jobs(window, list, complete, clock);
  // The full window gets its own refusal even before any frame, and the job after it is still
  // answered.
  EXPECT_EQ(answers, (std::vector<std::string>{"nothing has been presented yet", std::string(kFullWindowRefused),
                                               "nothing has been presented yet"}));

  window.frame_driver.frame_counter = 1;
  // The same list now succeeds for the primary surface, because the counter is no longer 0 and the
  // canvas has been noted as the presented frame.
  note_presented_frame(window);
  // The callback only appends, so the first round's answers have to go.
  answers.clear();
  answer_capture_jobs(window, list, complete, clock);
  EXPECT_EQ(answers, (std::vector<std::string>{"3x2", std::string(kFullWindowRefused), "2x1"}));
  // The store keeps the whole frame although the last job took only a 2 × 1 part of it.
  EXPECT_EQ(window.presented_frame.pixels, frame_pixels());
}

TEST(CaptureJobs, AnUnreadableListIsReportedWithoutItsTextAndPerformsNothing) {
  std::vector<std::string> lines;
  // The line arrives as a view, so it is copied into a string that outlives the call.
  const auto warn = [&](std::string_view line) { lines.emplace_back(line); };
  // The first entry is well formed and only the second is not, so the empty result shows that one
  // bad entry drops the whole list.
  const std::string secret_list = R"([{"target":"PrimarySurface","mime":"image/png"},{"target":"secret-token"}])";
  EXPECT_TRUE(read_capture_jobs(secret_list, warn).empty());
  ASSERT_EQ(lines.size(), 1u);
  // The warning may give the list's length but not its content, which could hold private data.
  EXPECT_EQ(lines[0].find("secret-token"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("unreadable service ops (" + std::to_string(secret_list.size()) + " bytes)"),
            std::string::npos)
      << lines[0];

  const auto jobs = read_capture_jobs(R"([{"target":"FullWindow","mime":"image/png"}])", warn);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<vesk_host_services::capture_target::FullWindow>(jobs[0].target));
  // Still the one line from before: a readable list adds no warning.
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
