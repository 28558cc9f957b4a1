/*
 * Loads font manifests from a scratch asset folder and checks the resulting font stack or the
 * exact error text. The fixture puts font files under "fonts/", load() writes the manifest beside
 * them and runs the loader on a server rooted at the same folder, and outcome() reduces the result
 * to a string for the tables. One server serves every load in a test, so each load must see the
 * manifest written just before it.
 */
#include "framework/app/font_manifest_loader.h"

#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "framework/assets/default_asset_server.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/real_components.h"
#include "framework/testing/scratch_dir.h"
#include "framework/text/font_request.h"

namespace vesk_app {
namespace {

const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::filesystem::path fixture(std::string_view name) { return std::filesystem::path(VESK_APP_FONT_FIXTURES) / name; }

// An asset root with fonts under "fonts/": Debian's DejaVu Sans, a two-face collection, DejaVu's
// bytes under a bitmap-font name, and bytes that are no font.
class FontManifestLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    std::expected<std::filesystem::path, std::string> dejavu = kDejaVuSans;
    // Tested before any link is made: a symlink to a missing target can be created without an
    // error, and the absence would only show later as an unreadable font.
    if (!std::filesystem::exists(kDejaVuSans)) dejavu = std::unexpected("missing font " + kDejaVuSans.string());
    VESK_END_TEST_WITHOUT(dejavu);
    const auto fonts = root_.path() / "fonts";
    std::filesystem::create_directories(fonts);
    std::filesystem::create_symlink(kDejaVuSans, fonts / "DejaVuSans.ttf");
    // An outline font under a bitmap-font name, in capitals: its refusal in FaceFiles can only
    // come from the name, as the same bytes load as DejaVuSans.ttf.
    std::filesystem::create_symlink(kDejaVuSans, fonts / "X.FNT");
    std::filesystem::copy_file(fixture("two_faces.ttc"), fonts / "two_faces.ttc");
    std::filesystem::copy_file(fixture("random_bytes.bin"), fonts / "random.bin");
  }

  // Replaces the manifest of an earlier call. SetUp writes none, so until the first call the
  // server has no manifest to find.
  std::expected<vesk_text::FontStack, FontError> load(std::string_view manifest) {
    vesk_testing::write_file(root_.path() / "vesk-fonts" / "manifest.json", manifest);
    return load_font_manifest_from(server_);
  }

  // The error text of loading `manifest`, or "ok".
  std::string outcome(std::string_view manifest) {
    const auto stack = load(manifest);
    return stack ? "ok" : to_string(stack.error());
  }

  vesk_testing::ScratchDir root_{"font-manifest"};
  // Declared after root_ because its initialiser reads root_.path(); members are destroyed in
  // reverse, so this handle is released before the scratch folder object.
  std::shared_ptr<vesk_assets::AssetServer> server_ = vesk_assets::make_default_asset_server(root_.path());
};

// The roles object must exist even in an empty stack, since it is dereferenced here without a
// check, and the system UI fallback stays on.
void expect_empty(const vesk_text::FontStack& stack) {
  EXPECT_FALSE(stack.primary_faces.has_value());
  EXPECT_TRUE(stack.families.empty());
  EXPECT_TRUE(stack.fallbacks.empty());
  EXPECT_TRUE(stack.roles->base.empty());
  EXPECT_TRUE(stack.roles->locales.empty());
  EXPECT_TRUE(stack.system_ui_fallback);
}

TEST_F(FontManifestLoad, NothingToReadOrAnEmptyManifestGivesTheEmptyStack) {
  expect_empty(*load_font_manifest_from(nullptr));
  expect_empty(*load_font_manifest_from(server_));  // no manifest yet
  expect_empty(*load("{}"));
  // An empty "ui" list leaves primary_faces unset instead of holding zero faces, and a null
  // "roles" counts as none.
  expect_empty(*load(R"({"ui": [], "roles": null})"));
  // A manifest of zero bytes is an error, unlike a manifest that does not exist, which gives the
  // empty stack above.
  EXPECT_EQ(outcome(""), "the font manifest is malformed: EOF while parsing a value at line 1 column 1");
}

TEST_F(FontManifestLoad, FaceFiles) {
  // The missing ".Fnt" file reports a failed read, not a bitmap font, so reading comes before the
  // verdict on the name. In the last row the JSON escape leaves one backslash in the path, which
  // still finds the file under "fonts/".
  const struct {
    std::string_view manifest;
    std::string_view outcome;
  } cases[] = {
      {R"({"ui": ["fonts/X.FNT"]})",
       "font `fonts/X.FNT` is not a face vesk can draw: this build leaves out bitmap fonts; enable vesk's "
       "`bitmap-font` feature (vesk-text's `bitmap-font`)"},
      {R"({"ui": ["fonts/missing.Fnt"]})", "font `fonts/missing.Fnt` could not be read"},
      {R"({"ui": ["a.ttf"]})", "font `a.ttf` could not be read"},
      {R"({"ui": ["fonts/random.bin"]})", "font `fonts/random.bin` is not a face vesk can draw: invalid outline font"},
      {R"({"ui": ["../fonts/DejaVuSans.ttf"]})", "font `../fonts/DejaVuSans.ttf` could not be read"},
      {R"({"ui": ["pack://fonts/DejaVuSans.ttf"]})", "font `pack://fonts/DejaVuSans.ttf` could not be read"},
      {R"({"ui": ["fonts\\DejaVuSans.ttf", "fonts/two_faces.ttc"]})", "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.manifest), c.outcome) << c.manifest;

  const auto stack = load(R"({"ui": ["fonts/two_faces.ttc"]})");
  ASSERT_TRUE(stack.has_value());
  ASSERT_EQ(stack->primary_faces->size(), 1U);  // a collection gives its first face only
  EXPECT_EQ(stack->primary_faces->front().index, 0U);
}

TEST_F(FontManifestLoad, FamiliesRegisterInKeyOrder) {
  // Five distinct names give three families. "Empty" has no files and registers nothing, and ""
  // gives way to "ui". Of the two "Twice" entries the later one wins before any reading: "a.ttf"
  // does not exist and would have failed the load.
  const auto stack = load(R"({"families": {
      "Sans": ["fonts/DejaVuSans.ttf", "fonts/two_faces.ttc"],
      "Twice": ["a.ttf"], "Twice": ["fonts/two_faces.ttc"],
      "Empty": [],
      "": ["fonts/two_faces.ttc"],
      "ui": ["fonts/DejaVuSans.ttf"]},
    "ui": ["fonts/DejaVuSans.ttf"]})");
  ASSERT_TRUE(stack.has_value()) << to_string(stack.error());
  // "" came first with key 0; "ui" has key 0 too and took its place at the end.
  ASSERT_EQ(stack->families.size(), 3U);
  EXPECT_EQ(stack->families[0].key, vesk_text::font_family_key("Sans"));
  EXPECT_EQ(stack->families[1].key, vesk_text::font_family_key("Twice"));
  EXPECT_EQ(stack->families[2].key, 0U);
  // The files of one family form a single face list, here one list of two faces, not one list per
  // file.
  ASSERT_EQ(stack->families[0].face_lists.size(), 1U);
  EXPECT_EQ(stack->families[0].face_lists[0].size(), 2U);
  EXPECT_EQ(stack->families[1].face_lists[0].size(), 1U);
  // Paths are read each time they are named: the same file gives faces with the same id.
  EXPECT_EQ(stack->families[2].face_lists[0][0].id, stack->primary_faces->front().id);
  EXPECT_NE(stack->families[2].face_lists[0][0].data, stack->primary_faces->front().data);
  EXPECT_TRUE(stack->registry->sorted_entries().empty());

  // The first failure in ui, families by key, then fallbacks ends the load.
  EXPECT_EQ(outcome(R"({"fallback": ["f.ttf"], "families": {"b": ["fonts/X.FNT"], "a": ["a.ttf"]}})"),
            "font `a.ttf` could not be read");
  // The JSON names "ui" last, yet its file is the one reported, so the order of reading does not
  // follow the order of the text.
  EXPECT_EQ(outcome(R"({"fallback": ["f.ttf"], "families": {"a": ["a.ttf"]}, "ui": ["u.ttf"]})"),
            "font `u.ttf` could not be read");
  // The family and the first fallback load here; one unreadable file after them still fails the
  // whole manifest.
  EXPECT_EQ(outcome(R"({"fallback": ["fonts/DejaVuSans.ttf", "f.ttf"], "families": {"a": ["fonts/two_faces.ttc"]}})"),
            "font `f.ttf` could not be read");
}

TEST_F(FontManifestLoad, FallbacksCarryTheirLocalesClass) {
  // A fallback is either a bare path or an object with "path" and an optional "lang". German has
  // no CJK class, so "de" ends up the same as no language.
  const auto stack = load(R"({"fallback": [
      "fonts/DejaVuSans.ttf",
      {"path": "fonts/two_faces.ttc", "lang": "ja", "note": "extra keys are skipped"},
      {"path": "fonts/DejaVuSans.ttf", "lang": "de"}]})");
  ASSERT_TRUE(stack.has_value()) << to_string(stack.error());
  ASSERT_EQ(stack->fallbacks.size(), 3U);
  EXPECT_EQ(stack->fallbacks[0].cjk_class, vesk_text::kCjkNone);
  EXPECT_EQ(stack->fallbacks[1].cjk_class, vesk_text::kCjkJapanese);
  EXPECT_EQ(stack->fallbacks[2].cjk_class, vesk_text::kCjkNone);
  for (const auto& entry : stack->fallbacks) EXPECT_EQ(entry.faces.size(), 1U);
}

TEST_F(FontManifestLoad, RolesBecomeTheStacksRoles) {
  // A role's face is written as an object or as an array of family, weight and style. A missing
  // field and a null both become nullopt, and the load succeeds although neither "Sans" nor "Noto"
  // is defined in this manifest.
  const auto stack = load(R"({"roles": {"base": {"body": {"family": "Sans", "weight": 500}},
                                        "locales": {"ja": {"body": ["Noto", null, "italic"]}}}})");
  ASSERT_TRUE(stack.has_value()) << to_string(stack.error());
  EXPECT_EQ(stack->roles->base.at("body"), (vesk_text::FontFace{"Sans", 500, std::nullopt}));
  EXPECT_EQ(stack->roles->locales.at("ja").at("body"),
            (vesk_text::FontFace{"Noto", std::nullopt, vesk_text::FontStyle::Italic}));
}

}  // namespace
}  // namespace vesk_app
