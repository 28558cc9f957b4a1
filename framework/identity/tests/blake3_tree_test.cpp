// A tree kept up to date through changed ranges gives the hash of the whole buffer, whatever its
// length (one chunk, a chunk and a byte, many chunks with a part-filled last) and wherever it changes.
#include "framework/identity/blake3_tree.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace vesk_identity {
namespace {

Blake3Digest whole(const std::vector<std::uint8_t>& bytes) {
  return blake3_digest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TEST(Blake3Tree, RebuildsAndUpdatesToTheHashOfTheWholeBuffer) {
  std::mt19937 random(1229);
  for (const std::size_t length : {0u, 1u, 64u, 1023u, 1024u, 1025u, 2048u, 5u * 1024u + 17u, 4096u * 33u, 1u << 20}) {
    SCOPED_TRACE("length " + std::to_string(length));
    std::vector<std::uint8_t> bytes(length);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    Blake3Tree tree;
    EXPECT_EQ(tree.rebuild(bytes), whole(bytes));
    for (int step = 0; step < 20 && length > 0; ++step) {
      // One to three ranges of up to 3 KiB, changed, and one left as it was though named.
      std::vector<ByteRange> changed;
      for (std::uint32_t r = 0; r <= random() % 3; ++r) {
        const std::size_t first = random() % length;
        const std::size_t last = std::min(length, first + 1 + random() % 3072);
        for (std::size_t i = first; i < last; ++i) bytes[i] = static_cast<std::uint8_t>(random());
        changed.push_back({first, last});
      }
      changed.push_back({length / 2, length / 2 + 1});
      ASSERT_EQ(tree.update(bytes, changed), whole(bytes)) << "step " << step;
    }
    // Nothing named changed: the same hash, nothing hashed again.
    EXPECT_EQ(tree.update(bytes, {}), whole(bytes));
  }
}

TEST(Blake3Tree, ABufferOfAnotherLengthIsHashedAfresh) {
  Blake3Tree tree;
  std::vector<std::uint8_t> bytes(3000, 7);
  tree.rebuild(bytes);
  bytes.resize(5000, 9);
  EXPECT_EQ(tree.update(bytes, {}), whole(bytes));
}

}  // namespace
}  // namespace vesk_identity
