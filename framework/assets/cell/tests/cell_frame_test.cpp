/*
 * Tests the outer frame of a cell file and the hashes behind it. The hash tests pin known values
 * and rebuild the checksum from its mixing steps. The frame tests then damage files in chosen ways
 * and check that the error comes from the earliest step that can notice: length, magic, version,
 * checksum, then decoding. To reach a given step, a test gives its altered bytes a new, matching
 * checksum.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/assets/cell/cell_hashes.h"
#include "framework/assets/cell/cell_import.h"
#include "framework/assets/cell/tests/cell_sample.h"
#include "framework/assets/cell/tests/cell_test_writer.h"

namespace vesk_assets::cell {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test_writer::cell_file;
using test_writer::encode_content;
using test_writer::frame_cell;
using test_writer::sample_cell;

// A path outside the cell form and no expectation, so placement and generator cannot affect these
// results.
std::expected<CellContent, CellError> import_unplaced(const Bytes& bytes) {
  return import_cell(bytes, "other/x.vcell", std::nullopt);
}

Bytes with_checksum(Bytes covered) {
  // Computed before anything is appended, because the checksum covers only the bytes ahead of it.
  // The loop then writes it low byte first: 0x14B924ECB8BFDAC3 would start with C3 and end with
  // 14.
  const std::uint64_t checksum = cell_checksum(covered);
  for (int i = 0; i < 8; ++i) covered.push_back(static_cast<std::uint8_t>(checksum >> (8 * i)));
  return covered;
}

TEST(CellHashes, MixAndChecksumGiveTheirKnownValues) {
  // SplitMix64's first output from state 0.
  EXPECT_EQ(mix64(0), 0xE220A8397B1DCDAFULL);
  // The bytes spell "VCEL" followed by version 1, which is all that precedes the checksum in a
  // file without content.
  const Bytes empty_cell_header = {0x56, 0x43, 0x45, 0x4C, 0x01, 0x00};
  EXPECT_EQ(cell_checksum(empty_cell_header), 0x14B924ECB8BFDAC3ULL);
  // A pinned result for a negative coordinate too. If this value moves, the same world seed yields
  // different cells.
  EXPECT_EQ(derive_cell_seed(42, "terrain", 3, -1, 0), 758676287898024637ULL);
}

TEST(CellHashes, AWholeWordLengthStillMixesAZeroTailWord) {
  const Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
  // The eight bytes read as one little-endian word, so the first byte is the lowest.
  const std::uint64_t word = 0x0807060504030201ULL;
  // Rebuilds the checksum up to its last step: the mixed length is combined with the seed and
  // mixed, then the single word is mixed in.
  const std::uint64_t words_only = mix64(mix64(mix64(8) ^ kCellChecksumSeed) ^ mix64(word));
  // Eight bytes leave no tail, yet a zero tail word still goes through one more round. Leaving
  // that round out would change the checksum of every file whose covered length is a multiple of
  // 8.
  EXPECT_EQ(cell_checksum(eight), mix64(words_only ^ mix64(0)));
  EXPECT_NE(cell_checksum(eight), words_only);

  // The length enters first, so zero tail bytes are not the same as none.
  EXPECT_NE(cell_checksum(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0}), cell_checksum(eight));
  // Empty input has no whole words, so only the length 0 and the zero tail word are mixed.
  EXPECT_EQ(cell_checksum(Bytes{}), mix64(mix64(mix64(0) ^ kCellChecksumSeed) ^ mix64(0)));
}

TEST(CellFrame, EachFrameFaultHasItsErrorInStepOrder) {
  const Bytes content = encode_content(sample_cell());
  Bytes bad_magic = frame_cell(content);
  bad_magic[3] = 'K';  // 'VCEK'
  // Replaces the old 8-byte checksum with one that matches the altered bytes, leaving the magic as
  // the only fault.
  bad_magic = with_checksum(Bytes(bad_magic.begin(), bad_magic.end() - 8));
  Bytes bad_magic_short = with_checksum({'V', 'C', 'E', 'K', 0x01, 0x00});
  Bytes bad_checksum = frame_cell(content);
  // Flips one bit in the stored checksum itself; the bytes it covers stay intact.
  bad_checksum.back() ^= 0x80;
  // A wrong magic is reported before a wrong version, and a wrong version before a wrong checksum.
  Bytes everything_wrong = {'X', 'C', 'E', 'L', 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};

  struct Row {
    const char* name;
    Bytes file;
    CellError error;
  };
  // Version 256 is stored as 00 01. A reader that took the two bytes in the wrong order would see
  // version 1 and accept the file, so this row guards the byte order.
  const Row rows[] = {
      {"empty", {}, CellError::Truncated{0, 14}},
      {"13 bytes", Bytes(13, 0), CellError::Truncated{13, 14}},
      {"VCEK", bad_magic, CellError::BadMagic{}},
      {"VCEK, 14 bytes", bad_magic_short, CellError::BadMagic{}},
      {"everything wrong", everything_wrong, CellError::BadMagic{}},
      {"version 2", frame_cell(content, 2), CellError::UnsupportedFormat{2, 1}},
      {"version 256", frame_cell(content, 256), CellError::UnsupportedFormat{256, 1}},
      {"version 0, checksum wrong too", {'V', 'C', 'E', 'L', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       CellError::UnsupportedFormat{0, 1}},
      {"checksum", bad_checksum, CellError::Checksum{}},
      {"14 bytes, no content", with_checksum({0x56, 0x43, 0x45, 0x4C, 0x01, 0x00}),
       CellError::Decode{"Hit the end of buffer, expected more data"}},
  };
  for (const Row& row : rows) {
    const auto result = import_unplaced(row.file);
    ASSERT_FALSE(result) << row.name;
    EXPECT_EQ(result.error(), row.error) << row.name << ": " << result.error().debug();
  }
  EXPECT_EQ(import_unplaced(Bytes(13, 0)).error().message(),
            "cell file is 13 bytes, shorter than the 14-byte frame; the download is incomplete, fetch it again");
  EXPECT_EQ(import_unplaced(frame_cell(content, 2)).error().message(),
            "cell file is format 2, this build reads format 1; rebake the cells with this engine version");
  EXPECT_EQ(import_unplaced(with_checksum({0x56, 0x43, 0x45, 0x4C, 0x01, 0x00})).error().message(),
            "cell file content is malformed: Hit the end of buffer, expected more data");
}

TEST(CellFrame, EverySingleBitFlipIsCaughtByTheFirstStepItBreaks) {
  const Bytes file = cell_file(sample_cell());
  // The undamaged file has to import first; otherwise the failures below would prove nothing about
  // the flipped bits.
  ASSERT_TRUE(import_unplaced(file));
  for (std::size_t byte = 0; byte < file.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes damaged = file;
      damaged[byte] ^= static_cast<std::uint8_t>(1u << bit);
      const auto result = import_unplaced(damaged);
      ASSERT_FALSE(result) << "byte " << byte << " bit " << bit;
      const CellError::Kind& kind = result.error().kind();
      // Bytes 0 to 3 are the magic and 4 to 5 the version. A flip anywhere later, in the content
      // or in the stored checksum, must end as a checksum error; a Decode error here would mean
      // that damaged content was decoded before it was verified.
      if (byte < 4) {
        EXPECT_TRUE(std::holds_alternative<CellError::BadMagic>(kind)) << byte << ":" << bit;
      } else if (byte < 6) {
        EXPECT_TRUE(std::holds_alternative<CellError::UnsupportedFormat>(kind)) << byte << ":" << bit;
      } else {
        EXPECT_TRUE(std::holds_alternative<CellError::Checksum>(kind)) << byte << ":" << bit;
      }
    }
  }
}

TEST(CellFrame, BytesAfterTheContentAndBeforeTheChecksumAreAccepted) {
  Bytes content = encode_content(sample_cell());
  // The extra bytes go in before framing, so the checksum covers them and matches. Decoding stops
  // after the last field and never looks at them.
  content.insert(content.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x00});
  const auto result = import_unplaced(frame_cell(content));
  ASSERT_TRUE(result) << result.error().debug();
  EXPECT_EQ(*result, sample_cell());
}

}  // namespace
}  // namespace vesk_assets::cell
