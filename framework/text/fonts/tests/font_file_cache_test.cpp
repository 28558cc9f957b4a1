/*
 * Checks that FontFileCache reads a path once and answers from memory afterwards, also for missing
 * files, files without a usable face and many threads at once. The tests change the file on disk
 * between calls or compare the shared face lists, and files_read() confirms the count.
 */
#include "framework/text/fonts/font_file_cache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "framework/testing/scratch_dir.h"
#include "framework/text/fonts/tests/font_fixtures.h"

namespace vesk_text {
namespace {

using vesk_text_test::fixture;

TEST(FontFileCache, AFileIsReadOnce) {
  vesk_testing::ScratchDir scratch("font-cache");
  const auto path = scratch.path() / "face.ttf";
  std::filesystem::copy_file(fixture("mac_roman.ttf"), path);
  FontFileCache cache;
  const auto first = cache.faces(path);
  // With the file gone, the second answer can only come from the cache. The path is built anew
  // below, so the lookup goes by its value.
  std::filesystem::remove(path);
  const auto second = cache.faces(scratch.path() / "face.ttf");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->faces, second->faces);  // the same shared list
  EXPECT_EQ(second->count, 1u);
  EXPECT_EQ(cache.files_read(), 1u);
}

TEST(FontFileCache, AMissingFileIsLookedUpOnce) {
  vesk_testing::ScratchDir scratch("font-cache");
  const auto path = scratch.path() / "later.ttf";
  FontFileCache cache;
  EXPECT_FALSE(cache.faces(path));
  // The file exists by the second call, yet the answer stays empty: a failed lookup is remembered
  // and counts as a read.
  std::filesystem::copy_file(fixture("mac_roman.ttf"), path);
  EXPECT_FALSE(cache.faces(path));
  EXPECT_EQ(cache.files_read(), 1u);
}

TEST(FontFileCache, OpensTheFacesThatOpen) {
  FontFileCache cache;
  // Each face keeps its position in the collection, so a broken second face leaves 0 and 2. A file
  // that exists but has no usable face gives an empty list, unlike a missing file, which gives no
  // value.
  const struct {
    const char* file;
    std::vector<std::uint32_t> indexes;
  } cases[] = {
      {"three_faces_second_broken.ttc", {0, 2}},
      {"two_faces.ttc", {0, 1}},
      {"mac_roman.ttf", {0}},
      {"random_bytes.bin", {}},
      {"zero_units_per_em.ttf", {0}},
  };
  for (const auto& c : cases) {
    const auto faces = cache.faces(fixture(c.file));
    ASSERT_TRUE(faces) << c.file;
    std::vector<std::uint32_t> indexes;
    for (const auto& face : *faces->faces) indexes.push_back(face.index);
    EXPECT_EQ(indexes, c.indexes) << c.file;
    EXPECT_EQ(faces->count, c.indexes.size()) << c.file;
  }
  ASSERT_TRUE(cache.faces(fixture("random_bytes.bin")));  // cached with no faces, not read again
  EXPECT_EQ(cache.files_read(), 5u);
}

TEST(FontFileCache, ManyThreadsReadEachFileOnce) {
  FontFileCache cache;
  std::vector<std::shared_ptr<const FaceList>> seen(16);
  {
    // The jthreads join at the end of this block, before the results are read. Each thread writes
    // its own slot alone, so the vector needs no lock.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      threads.emplace_back([&cache, &seen, i] {
        const auto faces = cache.faces(fixture(i % 2 == 0 ? "two_faces.ttc" : "mac_roman.ttf"));
        if (faces) seen[i] = faces->faces;
      });
    }
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    ASSERT_NE(seen[i], nullptr);
    // Even slots hold the list of one file and odd slots that of the other, so each is compared
    // with slot 0 or 1 by pointer.
    EXPECT_EQ(seen[i], seen[i % 2]);
  }
  EXPECT_EQ(cache.files_read(), 2u);
}

}  // namespace
}  // namespace vesk_text
