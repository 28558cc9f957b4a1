/*
 * Pins down when a cell counts as being in its right place: which paths parse into a layer and a
 * coordinate, and when import_cell refuses a cell as stale. The import tests start from the valid
 * sample cell, change a field or two, encode the result with cell_file and compare the exact
 * error. Rows that break two rules at once fix the order of the checks: the content's own
 * validity, then layer, coordinate, generator, with the seed after the generator.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "framework/assets/cell/cell_hashes.h"
#include "framework/assets/cell/cell_import.h"
#include "framework/assets/cell/tests/cell_sample.h"
#include "framework/assets/cell/tests/cell_test_writer.h"

namespace vesk_assets::cell {
namespace {

using test_writer::cell_file;
using test_writer::kSampleWorldSeed;
using test_writer::sample_cell;

// Matches sample_cell in generator, version, cell size and world seed, so the unedited pair
// imports and a failing row fails only through its own edit.
CellExpectation sample_expectation() {
  return {.generator = "voxel-terrain", .seed = kSampleWorldSeed, .generator_version = 3, .cell_size = 32.0f};
}

// A coordinate must be spelled as the formatter would write it: "03" reads as 3, which formats
// back as "3", so the path is refused. 2147483648 is one past the largest 32-bit value and must
// not wrap. The layer may hold spaces and dots, but it may not be empty or contain a further
// folder.
TEST(CellPlacement, OnlyAPathThatFormatsBackToItselfNamesACell) {
  struct Row {
    const char* path;
    std::optional<CellPlacement> placement;
  };
  const Row rows[] = {
      {"cells/terrain/3_-1_0.vcell", CellPlacement{"terrain", {3, -1, 0}}},
      {"cells/a b/2147483647_-2147483648_0.vcell", CellPlacement{"a b", {INT32_MAX, INT32_MIN, 0}}},
      {"cells/x.y/0_0_0.vcell", CellPlacement{"x.y", {0, 0, 0}}},
      {"cells/terrain/03_-1_0.vcell", std::nullopt},
      {"cells/terrain/+3_-1_0.vcell", std::nullopt},
      {"cells/terrain/3_-0_0.vcell", std::nullopt},
      {"cells/terrain/2147483648_0_0.vcell", std::nullopt},
      {"cells/terrain/0_0_-2147483649.vcell", std::nullopt},
      {"cells/terrain/99999999999999999999_0_0.vcell", std::nullopt},
      {"cells/terrain/1_2.vcell", std::nullopt},
      {"cells/terrain/1_2_3_4.vcell", std::nullopt},
      {"cells/terrain/1__3.vcell", std::nullopt},
      {"cells/terrain/-_1_2.vcell", std::nullopt},
      {"cells/terrain/ 1_2_3.vcell", std::nullopt},
      {"cells/terrain/1_2_3.vcel", std::nullopt},
      {"cells/terrain/1_2_3.vcell.vcell", std::nullopt},
      {"cells/terrain/sub/1_2_3.vcell", std::nullopt},
      {"cells//1_2_3.vcell", std::nullopt},
      {"cells/1_2_3.vcell", std::nullopt},
      {"other/x.vcell", std::nullopt},
      {"Cells/terrain/1_2_3.vcell", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(parse_cell_path(row.path), row.placement) << row.path;
}

// Expected values come first in each Stale error and found ones second. Cell sizes are compared
// exactly: the float after 32 is 32 + 2^-18, printed as 32.000004, and that already makes the cell
// stale.
TEST(CellPlacement, ACellMustBelongWhereItWasLoadedFromAndToTheExpectedGenerator) {
  using Edit = std::function<void(CellContent&, CellExpectation&)>;
  const Edit none = [](CellContent&, CellExpectation&) {};
  // Moves the cell but leaves seed_hash derived from z 0. The rows using it pass no expectation,
  // so the old seed cannot be what fails.
  const auto z1 = [](CellContent& c, CellExpectation&) { c.coord.z = 1; };
  struct Row {
    const char* name;
    const char* path;
    // When false, import_cell gets no expectation and only the content and its path can refuse the
    // cell.
    bool with_expectation;
    Edit edit;
    // Empty when the import must succeed.
    std::optional<CellError> error;
  };
  const Row rows[] = {
      {"placed and expected", "cells/terrain/3_-1_0.vcell", true, none, std::nullopt},
      {"coord", "cells/terrain/3_-1_0.vcell", false, z1,
       CellError::Stale{"coord", "CellCoord { x: 3, y: -1, z: 0 }", "CellCoord { x: 3, y: -1, z: 1 }"}},
      {"leading zero skips placement", "cells/terrain/03_-1_0.vcell", false, z1, std::nullopt},
      {"plus sign skips placement", "cells/terrain/+3_-1_0.vcell", false, z1, std::nullopt},
      {"minus zero skips placement", "cells/terrain/3_-1_-0.vcell", false, z1, std::nullopt},
      {"another folder skips placement", "other/x.vcell", false, z1, std::nullopt},
      {"layer", "cells/forest/3_-1_0.vcell", false, none, CellError::Stale{"layer", "forest", "terrain"}},
      {"layer before coord", "cells/forest/3_-1_0.vcell", false, z1, CellError::Stale{"layer", "forest", "terrain"}},
      {"no expectation passes any generator", "other/x.vcell", false,
       [](CellContent& c, CellExpectation&) {
         // Name, version, size and seed all differ from the sample expectation, yet the cell
         // passes because none was given. The size stays positive, since content checks still run.
         c.generator = "other";
         c.generator_version = 99;
         c.cell_size = 0.25f;
         c.seed_hash = 1;
       },
       std::nullopt},
      {"generator", "other/x.vcell", true, [](CellContent& c, CellExpectation&) { c.generator = "caves"; },
       CellError::Stale{"generator", "voxel-terrain", "caves"}},
      {"generator version", "other/x.vcell", true, [](CellContent&, CellExpectation& e) { e.generator_version = 12; },
       CellError::Stale{"generator version", "12", "3"}},
      {"cell size", "other/x.vcell", true,
       [](CellContent& c, CellExpectation& e) {
         c.cell_size = 0.25f;
         e.cell_size = 0.5f;
       },
       CellError::Stale{"cell size", "0.5", "0.25"}},
      {"cell size of whole number", "other/x.vcell", true, [](CellContent&, CellExpectation& e) { e.cell_size = 16; },
       CellError::Stale{"cell size", "16", "32"}},
      {"cell size compared by its bits", "other/x.vcell", true,
       [](CellContent&, CellExpectation& e) { e.cell_size = std::nextafter(32.0f, 64.0f); },
       CellError::Stale{"cell size", "32.000004", "32"}},
      {"seed", "other/x.vcell", true, [](CellContent&, CellExpectation& e) { e.seed = 43; },
       CellError::Stale{"seed", std::to_string(derive_cell_seed(43, "terrain", 3, -1, 0)),
                        std::to_string(derive_cell_seed(42, "terrain", 3, -1, 0))}},
      {"seed derived from the content's own coordinate", "other/x.vcell", true,
       [](CellContent& c, CellExpectation&) { c.coord = {4, -1, 0}; },
       CellError::Stale{"seed", std::to_string(derive_cell_seed(42, "terrain", 4, -1, 0)),
                        std::to_string(derive_cell_seed(42, "terrain", 3, -1, 0))}},
      {"generator before seed", "other/x.vcell", true,
       [](CellContent& c, CellExpectation& e) {
         // Generator and seed are both wrong here; the generator must be the one reported.
         c.generator = "caves";
         e.seed = 43;
       },
       CellError::Stale{"generator", "voxel-terrain", "caves"}},
      {"placement before expectation", "cells/terrain/3_-1_0.vcell", true,
       [](CellContent& c, CellExpectation&) {
         // The path and the expectation both disagree with this content, and the path's mismatch
         // must win.
         c.coord.z = 1;
         c.generator = "caves";
       },
       CellError::Stale{"coord", "CellCoord { x: 3, y: -1, z: 0 }", "CellCoord { x: 3, y: -1, z: 1 }"}},
      {"content checks before placement", "cells/forest/3_-1_0.vcell", false,
       [](CellContent& c, CellExpectation&) { c.cell_size = -1.0f; },
       CellError::Invalid{"cell_size -1 must be finite and positive"}},
  };
  for (const Row& row : rows) {
    // Fresh copies for each row keep one row's edit from reaching the next.
    CellContent content = sample_cell();
    CellExpectation expectation = sample_expectation();
    row.edit(content, expectation);
    // Encoding comes after the edit, so the checksum covers the edited content and the row reaches
    // the check it is about instead of failing as a damaged file.
    const auto result = import_cell(cell_file(content), row.path,
                                    row.with_expectation ? std::optional(expectation) : std::nullopt);
    if (!row.error) {
      EXPECT_TRUE(result) << row.name << ": " << result.error().debug();
      continue;
    }
    // Stops the test here, because a successful result has no error for the next line to read.
    ASSERT_FALSE(result) << row.name;
    EXPECT_EQ(result.error(), *row.error) << row.name << ": " << result.error().debug();
  }
}

// Fixes the whole message, including the advice at its end, so rewording it means changing this
// test too.
TEST(CellPlacement, AStaleCellSaysWhatDiffers) {
  CellContent content = sample_cell();
  content.coord.z = 1;
  const auto result = import_cell(cell_file(content), "cells/terrain/3_-1_0.vcell", std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            "cell was made by another generator, grid or seed (coord: expected CellCoord { x: 3, y: -1, z: 0 }, found "
            "CellCoord { x: 3, y: -1, z: 1 }); rebake it or mount the generator below the pack");
}

}  // namespace
}  // namespace vesk_assets::cell
