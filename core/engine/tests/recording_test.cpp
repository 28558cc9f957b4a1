#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/engine/pcm.h"
#include "core/engine/recording_file.h"
#include "core/engine/tests/temp_dir.h"

namespace murmel {
namespace {

// The float closest above zero whose product with 32,767 is exactly `target` in float arithmetic.
float scaling_to(float target) {
  float x = target / 32767.0f;
  while (x * 32767.0f < target) x = std::nextafter(x, 1.0f);
  while (x * 32767.0f > target) x = std::nextafter(x, 0.0f);
  return x;
}

TEST(Pcm16, ClampsScalesAndRoundsHalfAwayFromZero) {
  const float half = scaling_to(0.5f);
  ASSERT_EQ(half * 32767.0f, 0.5f);
  const float just_below_half = std::nextafter(half, 0.0f);
  const struct {
    float in;
    std::int16_t out;
  } cases[] = {
      {1.5f, 32767},   {1.0f, 32767},         {-1.0f, -32767}, {-7.0f, -32767},
      {0.00002f, 1},   {half, 1},             {-half, -1},     {just_below_half, 0},
      {0.0f, 0},       {-0.0f, 0},            {0.25f, 8192},   {std::numeric_limits<float>::infinity(), 32767},
      {-std::numeric_limits<float>::infinity(), -32767},      {std::nanf(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(to_pcm16(c.in), c.out) << c.in;
}

TEST(RecordingFile, AppendsLittleEndianSamplesOwnerOnly) {
  TempDir dir;
  const auto path = dir.path() / "7.pcm";
  auto file = RecordingFile::create_new(path);
  ASSERT_TRUE(file.has_value());
  const std::vector<std::int16_t> first = {1, -1, 32767, -32768};
  const std::vector<std::int16_t> second = {0x1234};
  ASSERT_TRUE(file->append(first).has_value());
  ASSERT_TRUE(file->append(second).has_value());
  ASSERT_TRUE(file->sync().has_value());
  EXPECT_EQ(read_bytes(path), std::string("\x01\x00\xff\xff\xff\x7f\x00\x80\x34\x12", 10));

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Ids come back when a new database sits beside an old audio folder; the old recording must
// survive and must not become the start of the new one.
TEST(RecordingFile, AnEarlierFileIsMovedAsideNeverAppendedToOrDeleted) {
  TempDir dir;
  const auto path = dir.path() / "1.pcm";
  { std::ofstream(path, std::ios::binary) << "old one"; }
  { std::ofstream(dir.path() / "1.pcm.stale", std::ios::binary) << "older"; }
  ::chmod(path.c_str(), 0666);

  auto file = RecordingFile::create_new(path);
  ASSERT_TRUE(file.has_value());
  const std::vector<std::int16_t> samples = {2};
  ASSERT_TRUE(file->append(samples).has_value());

  EXPECT_EQ(read_bytes(path), std::string("\x02\x00", 2));
  EXPECT_EQ(read_bytes(dir.path() / "1.pcm.stale"), "older");
  EXPECT_EQ(read_bytes(dir.path() / "1.pcm.stale-2"), "old one");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The recording set aside is owner-only too, whatever mode it had.
  ASSERT_EQ(::stat((dir.path() / "1.pcm.stale-2").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A link in the way is set aside as a link: the file it points to keeps its mode.
TEST(RecordingFile, ALinkInTheWayIsMovedAsideWithoutTouchingItsTarget) {
  TempDir dir;
  const auto target = dir.path() / "elsewhere";
  { std::ofstream(target, std::ios::binary) << "not a recording"; }
  ::chmod(target.c_str(), 0644);
  const auto path = dir.path() / "3.pcm";
  std::filesystem::create_symlink(target, path);

  ASSERT_TRUE(RecordingFile::create_new(path).has_value());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "3.pcm.stale"));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(read_bytes(target), "not a recording");
}

TEST(RecordingFile, AMissingFolderIsAnAudioFileError) {
  TempDir dir;
  auto file = RecordingFile::create_new(dir.path() / "missing" / "1.pcm");
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(to_string(file.error()), "journal audio file: No such file or directory");
}

}  // namespace
}  // namespace murmel
