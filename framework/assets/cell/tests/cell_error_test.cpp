/*
 * Pins the exact wording of cell errors in two forms, the message for people and the debug text
 * that lists fields by name. It also checks that an error passed around as a shared importer error
 * can be turned back into a CellError, and that CellCoord prints its axes in order. The strings
 * are compared whole, so a change of wording has to be made here as well.
 */
#include "framework/assets/cell/cell_error.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/assets/cell/cell_coord.h"

namespace vesk_assets::cell {
namespace {

TEST(CellError, EveryVariantHasItsTextAndNamesItsFieldsInTheDiagnosticForm) {
  struct Row {
    CellError error;
    std::string message;
    std::string debug;
  };
  // The found value of the Stale row contains quotes: the message prints them as they are, while
  // the debug text escapes them so that the field's end stays clear.
  const Row rows[] = {
      {CellError::Truncated{9, 14},
       "cell file is 9 bytes, shorter than the 14-byte frame; the download is incomplete, fetch it again",
       "Truncated { len: 9, min: 14 }"},
      {CellError::BadMagic{}, "cell file does not start with the VCEL magic; it is not a .vcell file", "BadMagic"},
      {CellError::UnsupportedFormat{3, 1},
       "cell file is format 3, this build reads format 1; rebake the cells with this engine version",
       "UnsupportedFormat { found: 3, supported: 1 }"},
      {CellError::Checksum{}, "cell file checksum does not match its bytes; the file is corrupt, fetch it again",
       "Checksum"},
      {CellError::Decode{"Tried to parse invalid utf-8"}, "cell file content is malformed: Tried to parse invalid utf-8",
       "Decode { message: \"Tried to parse invalid utf-8\" }"},
      {CellError::Encode{"no room"}, "cell content could not be encoded: no room", "Encode { message: \"no room\" }"},
      {CellError::Stale{"layer", "forest", "a \"b\""},
       "cell was made by another generator, grid or seed (layer: expected forest, found a \"b\"); rebake it or mount "
       "the generator below the pack",
       "Stale { field: \"layer\", expected: \"forest\", found: \"a \\\"b\\\"\" }"},
      {CellError::Generate{"noise overflow"}, "cell generator failed: noise overflow",
       "Generate { message: \"noise overflow\" }"},
      {CellError::Invalid{"cell_size 0 must be finite and positive"},
       "cell content is invalid: cell_size 0 must be finite and positive",
       "Invalid { message: \"cell_size 0 must be finite and positive\" }"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.error.message(), row.message);
    // Formatting an error with fmt must give the message, not the debug text.
    EXPECT_EQ(fmt::format("{}", row.error), row.message);
    EXPECT_EQ(row.error.debug(), row.debug);
  }
}

TEST(CellError, TravelsAsTheImporterErrorASlotKeeps) {
  const SharedImporterError shared = std::make_shared<const CellError>(CellError::UnsupportedFormat{2, 1});
  EXPECT_EQ(shared->message(),
            "cell file is format 2, this build reads format 1; rebake the cells with this engine version");
  // Code that holds only the base pointer can get the concrete error back this way and look at its
  // kind.
  const auto* cell = dynamic_cast<const CellError*>(shared.get());
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(*cell, CellError(CellError::UnsupportedFormat{2, 1}));
  // The same two numbers in swapped fields must compare unequal, so equality has to look at found
  // and supported separately.
  EXPECT_NE(*cell, CellError(CellError::UnsupportedFormat{1, 2}));
}

TEST(CellCoord, DiagnosticFormListsXYZInOrderWithSigns) {
  EXPECT_EQ(debug_text(CellCoord{-1, 0, 7}), "CellCoord { x: -1, y: 0, z: 7 }");
  // The extremes show that the full i32 range prints with its sign. Integer -0 is simply 0, so no
  // minus sign appears.
  EXPECT_EQ(fmt::format("{}", CellCoord{INT32_MIN, INT32_MAX, -0}),
            "CellCoord { x: -2147483648, y: 2147483647, z: 0 }");
}

}  // namespace
}  // namespace vesk_assets::cell
