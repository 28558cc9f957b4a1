/*
 * Checks the atlas reader first on its own and then through an asset server. The reader tests feed
 * JSON text straight in and compare tables, lookups and error reasons, with tables of accepted and
 * refused texts. The importer tests put a file into an in-memory source, then call load, update
 * and a query in that order, since the result is examined only after the update has run.
 */
#include "framework/assets/atlas/sprite_table_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "framework/assets/atlas/sprite_table_importer.h"
#include "framework/assets/server_builder.h"
#include "framework/assets/tests/server_test_doubles.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_assets::atlas {
namespace {

// Views the characters in place as the bytes the reader expects. The length comes from the view
// and not from a terminator, so an empty text is a valid case too.
std::expected<SpriteTable, SpriteTableError> read_text(std::string_view text) {
  return read_sprite_table(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Holds one sprite in object form and one in array form, so a single text covers both. The
// importer test further down loads it as a file.
constexpr std::string_view kExample = R"({
  "pages": ["ui/page0.png"],
  "sprites": {
    "close": {"page": 0, "rect": [0, 0, 24, 24]},
    "ok": [0, [24, 0, 24, 24]]
  }
})";

TEST(AtlasFile, TheExampleLooksUpBothSpriteForms) {
  // The second text says the same in the top-level array form, with the sprites in the other order
  // and rect ahead of page; both must give equal lookups.
  for (std::string_view text : {kExample, std::string_view(R"([["ui/page0.png"], {"ok": [0, [24, 0, 24, 24]],
      "close": {"rect": [0, 0, 24, 24], "page": 0}}])")}) {
    const auto table = read_text(text);
    // The streamed message is evaluated only when the assertion fails, which matters because
    // error() may not be called on a result that holds a value.
    ASSERT_TRUE(table.has_value()) << table.error().message();
    const auto close = table->lookup("close");
    ASSERT_TRUE(close.has_value());
    EXPECT_EQ(close->page, "ui/page0.png");
    // The parentheses are needed: the preprocessor would otherwise split the macro's arguments at
    // the commas inside the braces.
    EXPECT_EQ(close->rect, (SpriteRect{0, 0, 24, 24}));
    const auto ok = table->lookup("ok");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->page, "ui/page0.png");
    EXPECT_EQ(ok->rect, (SpriteRect{24, 0, 24, 24}));
    EXPECT_FALSE(table->lookup("cancel").has_value());
  }
}

TEST(AtlasFile, AcceptedShapes) {
  struct Row {
    std::string_view text;
    std::size_t pages;
    std::size_t sprites;
  };
  // Each row gives a text with the page and sprite counts it must produce. The unknown keys
  // include a nested one, which has to be skipped as a whole, and 4294967295 is the largest number
  // a rect field can hold.
  const Row rows[] = {
      {R"({"sprites": {}, "pages": []})", 0, 0},
      {" \n\t{\"pages\":[],\"sprites\":{}} \r\n", 0, 0},
      {R"({"pages": ["a.png"], "sprites": {"x": {"page": 0, "rect": [1, 2, 3, 4], "trimmed": true}}})", 1, 1},
      {R"({"version": {"deep": [1, {"x": null}]}, "pages": ["a.png"], "sprites": {}})", 1, 0},
      {R"({"pages": ["a.png"], "sprites": {"x": {"page": 0, "rect": [0, 0, 4294967295, 1]}}})", 1, 1},
  };
  for (const Row& row : rows) {
    const auto table = read_text(row.text);
    ASSERT_TRUE(table.has_value()) << row.text << ": " << table.error().message();
    EXPECT_EQ(table->pages.size(), row.pages) << row.text;
    EXPECT_EQ(table->sprites.size(), row.sprites) << row.text;
  }
}

// Three entries are listed but two names remain. The values of x differ in both page and rect, so
// a mixture of the two entries would fail as well.
TEST(AtlasFile, ASpriteNamedTwiceKeepsItsLaterEntry) {
  const auto table = read_text(
      R"({"pages": ["a.png", "b.png"], "sprites": {"x": [0, [1, 1, 1, 1]], "y": [0, [0, 0, 1, 1]], "x": [1, [2, 2, 2, 2]]}})");
  ASSERT_TRUE(table.has_value()) << table.error().message();
  EXPECT_EQ(table->sprites.size(), 2U);
  EXPECT_EQ(table->sprites.at("x"), (Sprite{1, {2, 2, 2, 2}}));
}

TEST(AtlasFile, RefusedFilesNameTheFirstFault) {
  struct Row {
    std::string_view text;
    std::string_view reason;  // the whole reason, or its start when `prefix`
    bool prefix = false;
  };
  // The first two rows parse and fail the page check; the others fail in the JSON reader. Both -1
  // and 4294967296 are whole numbers just outside the 32-bit range and count as invalid values,
  // while 1.5 is refused for its type. A rect of three numbers is too short, and a fifth number is
  // reported as trailing characters.
  const Row rows[] = {
      {R"({"pages": ["a.png"], "sprites": {"close": [1, [0, 0, 1, 1]]}})", "sprite close names a missing page"},
      // Sprites are checked in name order, not file order.
      {R"({"pages": ["a.png"], "sprites": {"b": [1, [0, 0, 1, 1]], "a": [2, [0, 0, 1, 1]]}})",
       "sprite a names a missing page"},
      {R"({"pages": []})", "missing field `sprites`", true},
      {R"({"sprites": {}})", "missing field `pages`", true},
      {R"({"pages": [], "sprites": {}, "pages": []})", "duplicate field `pages`", true},
      {R"({"pages": ["a.png"], "sprites": {"x": {"page": 0, "page": 0, "rect": [0, 0, 1, 1]}}})",
       "duplicate field `page`", true},
      {R"({"pages": ["a.png"], "sprites": {"x": {"page": 0, "rect": [0, 0, 1]}}})", "invalid length 3", true},
      {R"({"pages": ["a.png"], "sprites": {"x": {"page": 0, "rect": [0, 0, 1, 1, 1]}}})", "trailing characters", true},
      {R"({"pages": ["a.png"], "sprites": {"x": {"page": -1, "rect": [0, 0, 1, 1]}}})", "invalid value", true},
      {R"({"pages": ["a.png"], "sprites": {"x": {"page": 0, "rect": [0, 0, 4294967296, 1]}}})", "invalid value",
       true},
      {R"({"pages": ["a.png"], "sprites": {"x": {"page": 0, "rect": [0, 0, 1.5, 1]}}})", "invalid type", true},
      {R"({"pages": ["a.png"], "sprites": {"x": {"page": 0}}})", "missing field `rect`", true},
      {R"({"pages": [], "sprites": {}} {})", "trailing characters", true},
      {R"([[], {}, 1])", "trailing characters", true},
      {R"([[]])", "invalid length 1", true},
      {R"({"pages": [7], "sprites": {}})", "invalid type", true},
      {R"({"pages": [], "sprites": []})", "invalid type", true},
      {R"({"pages": [], "sprites": {})", "EOF while parsing", true},
      {"", "EOF while parsing", true},
  };
  for (const Row& row : rows) {
    const auto table = read_text(row.text);
    // Stops the test before error() is read, which is only allowed on a result that holds an
    // error.
    ASSERT_FALSE(table.has_value()) << row.text;
    const std::string& reason = table.error().reason();
    if (row.prefix) {
      EXPECT_TRUE(reason.starts_with(row.reason)) << row.text << ": " << reason;
      // The JSON reader's reasons carry a position, so only their start is compared and the
      // position is merely required to be there. The page check works on the parsed table, has no
      // position to give, and is compared in full.
      EXPECT_NE(reason.find(" at line "), std::string::npos) << row.text << ": " << reason;
    } else {
      EXPECT_EQ(reason, row.reason) << row.text;
    }
    EXPECT_EQ(table.error().message(), "vesk.atlas.json is not valid: " + reason + "; repack the title");
  }
}

TEST(AtlasFile, TheErrorsTextsNameTheOneAtlasFile) {
  const SpriteTableError error("sprite close names a missing page");
  EXPECT_EQ(error.message(), "vesk.atlas.json is not valid: sprite close names a missing page; repack the title");
  EXPECT_EQ(error.debug(), R"(SpriteTableError("sprite close names a missing page"))");
}

// Two servers in turn share one source and one cache folder, so a table cached by the first would
// be there for the second to find.
TEST(SpriteTableImporterAdapter, SettingsAreNullAndTablesAreNeverCached) {
  const SpriteTableImporter importer;
  EXPECT_EQ(importer.default_settings().json, "null");
  // default_settings returns a temporary, so the pointer into its value is compared with null at
  // once and not kept.
  ASSERT_NE(importer.default_settings().value.as<SpriteTableSettings>(), nullptr);

  vesk_testing::ScratchDir dir;
  // The test keeps its own reference to the source, so it can ask for the read count across both
  // servers.
  auto files = std::make_shared<server_testing::MemorySource>();
  files->put("ui/hud.atlas.json", std::string(kExample));
  for (int run = 1; run <= 2; ++run) {
    const AssetServer server = AssetServerBuilder()
                                   .default_source(files)
                                   .loader<SpriteTableImporter>(sprite_table_importer_entry())
                                   .cache_folder(dir.path() / "cache")
                                   .build();
    const AssetHandle table = server.load<SpriteTable>("ui/hud.atlas.json");
    server.update();
    ASSERT_NE(server.get<SpriteTable>(table), nullptr) << server_testing::status_text(server, table);
    EXPECT_EQ(server.get<SpriteTable>(table)->lookup("ok")->rect, (SpriteRect{24, 0, 24, 24}));
    // The count runs on over both servers: 1 after the first and 2 after the second, one read of
    // the source for each load.
    EXPECT_EQ(files->reads(), run);
  }
  // Either no folder or an empty one passes. The existence test must come first, because is_empty
  // throws on a missing path.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "cache") &&
               !std::filesystem::is_empty(dir.path() / "cache"));
}

TEST(SpriteTableImporterAdapter, AFailedFileIsTheImportersErrorObject) {
  auto files = std::make_shared<server_testing::MemorySource>();
  // With no pages at all, even page 0 is missing, so the text parses and then fails the page
  // check.
  files->put("broken.atlas.json", R"({"pages": [], "sprites": {"close": [0, [0, 0, 1, 1]]}})");
  const AssetServer server =
      AssetServerBuilder().default_source(files).loader<SpriteTableImporter>(sprite_table_importer_entry()).build();
  const AssetHandle table = server.load<SpriteTable>("broken.atlas.json");
  server.update();
  // The status text puts the asset path and the importer's name in front of the error's own
  // message, which must arrive unchanged.
  EXPECT_EQ(server_testing::status_text(server, table),
            "broken.atlas.json: vesk.atlas failed: vesk.atlas.json is not valid: sprite close names a missing page; "
            "repack the title");
}

}  // namespace
}  // namespace vesk_assets::atlas
