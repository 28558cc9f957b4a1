/*
 * Checks where capture files go, how their names are chosen and what they hold, against real
 * folders and files. Each test works in its own scratch folder. The runtime folder reaches the
 * code through an environment variable, so RuntimeDirOverride changes it for one scope. File names
 * carry the process id and a running number shared by the whole process, so expected names are
 * counted from next_capture_number and not from a fixed start.
 */
#include "framework/app/capture/capture_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/capture/tests/capture_png.h"
#include "framework/testing/scratch_dir.h"

namespace {

using namespace vesk_app;
namespace fs = std::filesystem;

// Sets XDG_RUNTIME_DIR (or unsets it) for one test and puts the old value back.
class RuntimeDirOverride {
 public:
  explicit RuntimeDirOverride(const std::optional<std::string>& value) {
    // Copied into a string at once, because the setenv or unsetenv that follows may invalidate the
    // pointer getenv returned.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    if (value) ::setenv("XDG_RUNTIME_DIR", value->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }
  ~RuntimeDirOverride() {
    // An empty optional means the variable was not set at all, which is not the same as set to an
    // empty string, so it is unset again.
    if (saved_) ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  std::optional<std::string> saved_;
};

// Must match the writer's naming exactly, since the tests both plant files under these names and
// expect results under them.
fs::path capture_name(std::uint64_t number) {
  return fs::path("vesk-capture-" + std::to_string(::getpid()) + "-" + std::to_string(number) + ".png");
}

TEST(CaptureFile, TheRuntimeFolderIsUsedOnlyWhenItIsPrivateToTheUser) {
  const vesk_testing::ScratchDir scratch("capture-folder");
  const fs::path private_dir = scratch.path() / "private";
  const fs::path open_dir = scratch.path() / "open";
  const fs::path link = scratch.path() / "link";
  // The modes are set by chmod afterwards because the mode of a new folder depends on the process
  // umask.
  fs::create_directory(private_dir);
  fs::create_directory(open_dir);
  ::chmod(private_dir.c_str(), 0700);
  ::chmod(open_dir.c_str(), 0755);
  // The link leads to the private folder, so a check that followed links would accept it; the case
  // below expects it to be refused.
  fs::create_directory_symlink(private_dir, link);
  const fs::path temp = fs::temp_directory_path();
  struct Case {
    std::optional<std::string> runtime;
    fs::path folder;
  };
  const Case cases[] = {
      {private_dir.string(), private_dir},
      {open_dir.string(), temp},
      {link.string(), temp},  // a link could be swapped for another folder
      {"relative/dir", temp},
      {(scratch.path() / "missing").string(), temp},
      {std::nullopt, temp},
  };
  for (const Case& c : cases) {
    // Lives for one iteration, so each case starts again from the variable's original value.
    const RuntimeDirOverride runtime(c.runtime);
    EXPECT_EQ(capture_folder(), c.folder) << c.runtime.value_or("(unset)");
  }
}

TEST(CaptureFile, PlantedNamesAreSteppedOverAndNeverWrittenThrough) {
  const vesk_testing::ScratchDir scratch("capture-planted");
  const fs::path elsewhere = scratch.path() / "elsewhere";
  std::ofstream(elsewhere) << "keep";
  const std::uint64_t next = next_capture_number();
  // The two names next in line are taken, one by a link to an existing file and one by a plain
  // file, so the first free number is next + 2. Opening the link for writing would change the file
  // it leads to.
  fs::create_symlink(elsewhere, scratch.path() / capture_name(next));
  std::ofstream(scratch.path() / capture_name(next + 1)) << "planted";

  const std::vector<std::uint8_t> bytes{1, 2, 3};
  auto written = write_capture_file(scratch.path(), bytes);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, scratch.path() / capture_name(next + 2));
  struct stat info {};
  ASSERT_EQ(::stat(written->c_str(), &info), 0);
  // The mask keeps the set-id and sticky bits as well as the permissions, so the mode must be
  // exactly read and write for the owner.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(fs::file_size(*written), 3u);
  std::string kept;
  std::ifstream(elsewhere) >> kept;
  EXPECT_EQ(kept, "keep");
  std::string planted;
  std::ifstream(scratch.path() / capture_name(next + 1)) >> planted;
  EXPECT_EQ(planted, "planted");

  // The next capture takes the next number.
  auto second = write_capture_file(scratch.path(), bytes);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, scratch.path() / capture_name(next + 3));

  // A missing folder is not a taken name: the error names next + 4, the first number tried, so the
  // writer gave up there and did not step on.
  auto refused = write_capture_file(scratch.path() / "missing", bytes);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "cannot write " + (scratch.path() / "missing" / capture_name(next + 4)).string() +
                                 ": No such file or directory");
}

TEST(CaptureFile, APngCaptureDecodesToItsPixels) {
  const vesk_testing::ScratchDir scratch("capture-png");
  ::chmod(scratch.path().c_str(), 0700);
  // The folder has to be private, as set just above, or the capture would land in the temp folder
  // and the parent check below would fail.
  const RuntimeDirOverride runtime(scratch.path().string());
  // The second pixel is half transparent: premultiplying would turn its green 255 into 128, and
  // dropping alpha would lose the 128, so either shows in the comparison.
  const std::vector<std::uint8_t> pixels{255, 0, 0, 255, 0, 255, 0, 128};
  auto result = write_capture_png(pixels, 2, 1);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(fs::path(result->path).parent_path(), scratch.path());
  EXPECT_EQ(result->media_type, "image/png");
  EXPECT_EQ(result->width, 2u);
  EXPECT_EQ(result->height, 1u);
  auto decoded = vesk_app::testing::decode_png_file(result->path);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels, pixels);

  // An image without pixels is an error and not an empty file.
  auto empty = write_capture_png({}, 0, 0);
  EXPECT_FALSE(empty);
}


// The exit capture replaces its target whole: a write that cannot finish (here the sibling it
// writes first is taken by a folder) leaves the former image as it was, never half of one.
TEST(CaptureFile, AReplacedCaptureIsWrittenWholeOrNotAtAll) {
  const vesk_testing::ScratchDir scratch("capture-replace");
  const fs::path target = scratch.path() / "frame.png";
  const std::vector<std::uint8_t> first{1, 2, 3};
  const std::vector<std::uint8_t> second{4, 5, 6, 7};
  ASSERT_TRUE(write_file_replacing(target, first).has_value());
  ASSERT_TRUE(write_file_replacing(target, second).has_value());
  // Opens the file anew on each call, so it sees whatever file stands under the name after a
  // replacement.
  const auto read_back = [&] {
    std::ifstream in(target, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read_back(), second);

  fs::create_directory(scratch.path() / "frame.png.tmp");
  // With something inside it, the folder can be neither removed by a plain remove nor replaced by
  // a rename, so the sibling name stays taken.
  fs::create_directory(scratch.path() / "frame.png.tmp" / "kept");
  const auto failed = write_file_replacing(target, first);
  EXPECT_FALSE(failed.has_value());
  // The failed write carried the bytes 1, 2, 3, so any part of it reaching the target would show
  // here.
  EXPECT_EQ(read_back(), second);
}

}  // namespace
