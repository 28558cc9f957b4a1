/*
 * Checks the capture written when an application ends, by building a loop by hand, calling
 * capture_at_exit and decoding the file. No frame is really drawn: the canvas and the frame
 * counter are filled in directly. The result is an optional message, so an empty one means nothing
 * went wrong.
 */
#include "framework/app/capture/exit_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "framework/app/capture/tests/capture_png.h"
#include "framework/testing/scratch_dir.h"

namespace {

using namespace vesk_app;
namespace fs = std::filesystem;

// A loop whose first window presented `frames` frames of a 2 × 1 canvas.
AppLoop loop_with_frames(std::uint64_t frames) {
  AppLoop loop;
  loop.windows.push_back(new_host_window(WindowSpec{}));
  HostWindow& window = loop.windows.back();
  // The canvas is filled even when this is 0, so a refusal then comes from the count and not from
  // missing pixels.
  window.frame_driver.frame_counter = frames;
  window.surface_frame.canvas = vesk_paint::software::SoftwareCanvas::make(2, 1);
  window.surface_frame.canvas.pixels = {10, 20, 30, 255, 40, 50, 60, 255};
  return loop;
}

// Runs in `folder` and goes back to the folder it was in.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST(ExitCapture, TheFirstWindowsLastFrameIsWrittenWhereThePathSays) {
  const vesk::ManualClock clock;
  const vesk_testing::ScratchDir scratch("exit-capture");
  const AppLoop loop = loop_with_frames(3);
  struct Case {
    std::string path;
    fs::path file;
  };
  const Case cases[] = {
      {(scratch.path() / "a" / "b" / "frame.png").string(), scratch.path() / "a" / "b" / "frame.png"},
      {"bare.png", scratch.path() / "bare.png"},
  };
  // Declared after the scratch folder and so destroyed before it: the process has left the folder
  // by the time ScratchDir goes.
  const InFolder in_scratch(scratch.path());
  for (const Case& c : cases) {
    EXPECT_EQ(capture_at_exit(loop, c.path, clock), std::nullopt) << c.path;
    auto decoded = vesk_app::testing::decode_png_file(c.file);
    ASSERT_TRUE(decoded) << c.path;
    EXPECT_EQ(decoded->width, 2u);
    EXPECT_EQ(decoded->pixels, loop.windows[0].surface_frame.canvas.pixels);
  }
  // The bare name made no folder.
  std::size_t entries = 0;
  // The iterator does not descend, so of the nested path only "a" is counted.
  for (const auto& entry : fs::directory_iterator(scratch.path())) entries += entry.is_directory() ? 1 : 0;
  EXPECT_EQ(entries, 1u);
}

TEST(ExitCapture, FailuresAreMessagesAndWriteNothing) {
  const vesk::ManualClock clock;
  const vesk_testing::ScratchDir scratch("exit-capture-fail");
  const fs::path path = scratch.path() / "never" / "frame.png";
  EXPECT_EQ(capture_at_exit(loop_with_frames(0), path.string(), clock),
            "no frame was presented, so there is nothing to write to " + path.string());
  // The refusal comes before any folder is made for the path.
  EXPECT_FALSE(fs::exists(path.parent_path()));
  // A loop without windows has nothing to capture, and that is no error: no message comes back.
  EXPECT_EQ(capture_at_exit(AppLoop{}, path.string(), clock), std::nullopt);

  // A file where the folder should be.
  std::ofstream(scratch.path() / "file") << "x";
  const fs::path under_file = scratch.path() / "file" / "frame.png";
  const auto refused = capture_at_exit(loop_with_frames(1), under_file.string(), clock);
  ASSERT_TRUE(refused);
  // A find anchored at position 0 is a prefix test; the system's own error text after it is left
  // open.
  EXPECT_EQ(refused->rfind("capture: cannot create " + (scratch.path() / "file").string() + ": ", 0), 0u) << *refused;
}

}  // namespace
