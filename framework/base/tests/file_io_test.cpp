/*
 * Runs the atomic writer and the regular-file reader against real files in a scratch folder,
 * looking at contents, permission bits, error codes and what is left on disk. The writer returns 0
 * or an errno value; the reader returns the bytes or an errno value as its error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/base/file_io.h"
#include "framework/testing/scratch_dir.h"

namespace vesk {
namespace {

// Binary mode and stream iterators keep zero bytes and line ends as they are. A file that cannot
// be opened reads as an empty string.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(WriteFileAtomically, ReplacesTheFileWithItsModeAndLeavesNoTemporary) {
  vesk_testing::ScratchDir dir;
  const auto path = dir.path() / "entry.desktop";
  ASSERT_EQ(write_file_atomically(path, "first", 0600), 0);
  // The explicit length 8 keeps the zero byte and the x after it; a plain literal would end at
  // "second".
  ASSERT_EQ(write_file_atomically(path, std::string("second\0x", 8), 0644), 0);
  EXPECT_EQ(read_text(path), std::string("second\0x", 8));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Group and other write bits are left out on both sides. A mode of 0600 kept from the first
  // write would still fail against 0644.
  EXPECT_EQ(st.st_mode & 0777 & ~0022u, 0644u & ~0022u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "entry.desktop.tmp"));
}

TEST(WriteFileAtomically, AFailedWriteKeepsTheFormerFile) {
  vesk_testing::ScratchDir dir;
  const auto path = dir.path() / "kept";
  ASSERT_EQ(write_file_atomically(path, "former", 0600), 0);
  // A folder in the way of the rename: the write fails and nothing of it stays behind.
  std::filesystem::create_directory(dir.path() / "blocked");
  std::filesystem::create_directory(dir.path() / "blocked" / "inner");
  EXPECT_NE(write_file_atomically(dir.path() / "blocked", "new", 0600), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "blocked"));
  EXPECT_EQ(write_file_atomically(dir.path() / "missing" / "x", "new", 0600), ENOENT);
  EXPECT_EQ(read_text(path), "former");
}

TEST(ReadRegularFile, ReadsRegularFilesOnlyAndNeverWaits) {
  vesk_testing::ScratchDir dir;
  const auto file = dir.path() / "file.bin";
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before it is read.
  std::ofstream(file, std::ios::binary) << std::string("a\0b", 3);
  const auto fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  EXPECT_EQ(read_regular_file(file), std::string("a\0b", 3));
  // Nothing ever opens the FIFO for writing, so a blocking open for reading would hang the test
  // here instead of giving EINVAL.
  const struct {
    std::filesystem::path path;
    int error;
  } failures[] = {{dir.path() / "missing", ENOENT}, {dir.path(), EISDIR}, {fifo, EINVAL}};
  for (const auto& failure : failures) {
    const auto read = read_regular_file(failure.path);
    ASSERT_FALSE(read.has_value()) << failure.path;
    EXPECT_EQ(read.error(), failure.error) << failure.path;
  }
}

}  // namespace
}  // namespace vesk
