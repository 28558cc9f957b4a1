/*
 * Pins down how text becomes an AssetPath and prints back, how a reference resolves against a base
 * asset, and where an asset folder is looked for near an executable. The two table tests compare
 * the printed text and the error kind separately, so a reworded message and a changed kind show up
 * as different failures. The folder test works on a real scratch directory and adds candidates
 * from the least to the most preferred, so its steps can't be reordered.
 */
#include "framework/assets/asset_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unordered_set>

#include "framework/testing/scratch_dir.h"

namespace vesk_assets {
namespace {

// What parsing a text gives: the text form of the path, or the error's kind and message.
struct Parsed {
  std::string text;
  // Empty on success. Since `text` is filled either way, this is what tells a path from an error
  // message.
  std::optional<PathErrorKind> kind;
};

Parsed parse(std::string_view text) {
  auto path = AssetPath::parse(text);
  if (!path) return {to_string(path.error()), path.error().kind};
  return {to_string(*path), std::nullopt};
}

TEST(AssetPath, ParsesAndNormalises) {
  using K = PathErrorKind;
  const struct {
    std::string_view input;
    std::string_view text;
    std::optional<PathErrorKind> kind;
  } cases[] = {
      {"a//b/./c", "a/b/c", {}},
      {"a/../b", "b", {}},
      {"a\\b", "a/b", {}},
      {"...//.x/x./", ".../.x/x.", {}},
      {"C:/x", "C:/x", {}},
      {"pack://x/y", "pack://x/y", {}},
      {"x://y://z", "x://y:/z", {}},
      {"", "asset path is empty", K::Empty},
      {"./", "asset path is empty", K::Empty},
      {"a/..", "asset path is empty", K::Empty},
      {"pack://", "asset path is empty", K::Empty},
      {"../a", "asset path \"../a\" climbs above its source root with `..`", K::ClimbsAboveRoot},
      {"src://../a", "asset path \"src://../a\" climbs above its source root with `..`", K::ClimbsAboveRoot},
      {"/a", "asset path \"/a\" is absolute; asset paths are relative to their source root", K::Absolute},
      {"\\a", "asset path \"\\\\a\" is absolute; asset paths are relative to their source root", K::Absolute},
      {"a:///b", "asset path \"a:///b\" is absolute; asset paths are relative to their source root", K::Absolute},
      {"://a", "asset path \"://a\" names an empty source before `://`", K::EmptySource},
      // The carried text shows quotes and control characters escaped.
      {"/\"q\"\n", "asset path \"/\\\"q\\\"\\n\" is absolute; asset paths are relative to their source root",
       K::Absolute},
  };
  for (const auto& c : cases) {
    const Parsed parsed = parse(c.input);
    EXPECT_EQ(parsed.text, c.text) << c.input;
    EXPECT_EQ(parsed.kind, c.kind) << c.input;
  }
}

TEST(AssetPath, EqualityAndHashingSeeTheSource) {
  const auto plain = *AssetPath::parse("a/b");
  const auto same = *AssetPath::parse("a//b");
  const auto sourced = *AssetPath::parse("pack://a/b");
  const auto empty_rest = *AssetPath::parse("ab://c");
  EXPECT_EQ(plain, same);
  EXPECT_NE(plain, sourced);
  EXPECT_EQ(sourced.source(), "pack");
  EXPECT_FALSE(plain.source().has_value());
  EXPECT_EQ(std::hash<AssetPath>{}(plain), std::hash<AssetPath>{}(same));
  // Five paths go in and four stay, because `plain` and `same` are equal after normalising.
  const std::unordered_set<AssetPath> set{plain, same, sourced, empty_rest, *AssetPath::parse("a://bc")};
  EXPECT_EQ(set.size(), 4U);
  // Copies share the texts.
  const AssetPath copy = sourced;
  // Compares addresses, not characters, so a copy that duplicated its strings would fail here.
  EXPECT_EQ(copy.shared_source().get(), sourced.shared_source().get());
  EXPECT_EQ(copy.path().data(), sourced.path().data());
}

TEST(AssetPath, ResolvesReferencesAgainstTheBase) {
  using K = PathErrorKind;
  const auto base = *AssetPath::parse("pack://models/ship.gltf");
  const auto top = *AssetPath::parse("ship.gltf");
  const struct {
    const AssetPath& base;
    std::string_view reference;
    std::string_view text;
    std::optional<PathErrorKind> kind;
  } cases[] = {
      {base, "tex%20a.png", "pack://models/tex a.png", {}},
      {base, "%C3%a9.png", "pack://models/\xC3\xA9.png", {}},
      {base, "a%2F%2E%2E%2Fb.png", "pack://models/b.png", {}},
      {base, "other://a.png", "other://a.png", {}},
      {top, "b.png", "b.png", {}},
      {top, "../x.png", "asset path \"../x.png\" climbs above its source root with `..`", K::ClimbsAboveRoot},
      {base, "%4", "asset path \"%4\" has an invalid percent escape", K::InvalidPercentEscape},
      {base, "%zz", "asset path \"%zz\" has an invalid percent escape", K::InvalidPercentEscape},
      {base, "%FF.png", "asset path \"%FF.png\" has an invalid percent escape", K::InvalidPercentEscape},
      {base, "a%00.bin", "asset path \"a%00.bin\" has an invalid percent escape", K::InvalidPercentEscape},
  };
  for (const auto& c : cases) {
    const auto resolved = resolve_asset_reference(c.base, c.reference);
    EXPECT_EQ(resolved ? to_string(*resolved) : to_string(resolved.error()), c.text) << c.reference;
    EXPECT_EQ(resolved ? std::nullopt : std::optional(resolved.error().kind), c.kind) << c.reference;
  }
  // The resolved path keeps the base's own source text.
  EXPECT_EQ(resolve_asset_reference(base, "a.png")->shared_source().get(), base.shared_source().get());
}

TEST(AssetRoot, TriesTheThreeCandidatesInOrder) {
  vesk_testing::ScratchDir dir;
  const auto x = dir.path() / "X";
  // This folder must exist even while it holds no assets, because the other two candidates are
  // reached through "MacOS/..". The executable itself is never created.
  std::filesystem::create_directories(x / "MacOS");
  std::filesystem::create_directories(x / "Resources" / "assets");
  // Paths compare by their spelling, so the `..` has to appear in the expected value too.
  EXPECT_EQ(find_asset_root_beside(x / "MacOS" / "app"), x / "MacOS" / ".." / "Resources" / "assets");

  // Each folder added from here on must win over the ones already present, which proves the order
  // and not just that each place is tried.
  std::filesystem::create_directories(x / "assets");
  EXPECT_EQ(find_asset_root_beside(x / "MacOS" / "app"), x / "MacOS" / ".." / "assets");
  std::filesystem::create_directories(x / "MacOS" / "assets");
  EXPECT_EQ(find_asset_root_beside(x / "MacOS" / "app"), x / "MacOS" / "assets");

  // A file of that name is not a folder; an executable without a folder has no root.
  vesk_testing::ScratchDir other;
  std::filesystem::create_directories(other.path() / "bin");
  { std::ofstream(other.path() / "bin" / "assets") << "file"; }
  EXPECT_EQ(find_asset_root_beside(other.path() / "bin" / "app"), std::nullopt);
  // A bare name has no parent folder to search from.
  EXPECT_EQ(find_asset_root_beside("app"), std::nullopt);
}

}  // namespace
}  // namespace vesk_assets
