/*
 * Checks how an executable's path, HOME and XDG_DATA_HOME become an UpdateConfig, and which error
 * text each bad input gives. Most cases sit in one table whose rows build a folder tree in a
 * scratch directory, call UpdateConfig::from_executable on the returned path and compare either
 * the error text or chosen fields. The remaining tests cover the operation labels of errors, the
 * path arithmetic that finds a bundle's root, and the entry point that looks at the running
 * program itself.
 */
#include "framework/update/update_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"
#include "framework/update/tests/update_test_support.h"

namespace vesk_update {
namespace {

namespace fs = std::filesystem;
using vesk_testing::write_file;

// `layout` is raw JSON, so callers bring their own quotes and can pass an object instead of a
// string. The exact spacing matters, because expected errors name columns: with a 44-character key
// and the default layout the text is 158 characters long, so the `x` of an appended " x" is at
// column 160. Changing a field here shifts those numbers.
std::string config_json(std::string_view key, std::string_view layout = "\"linux_dir\"", std::string_view extra = "") {
  return fmt::format(
      R"({{"feed_url": "http://h/u", "public_key": "{}", "app_id": "ai.murmel.app", "version": "1.0.0", "layout": {}{}}})",
      key, layout, extra);
}

std::string good_key() { return vesk_update_testing::public_key_text(); }

struct InstallPaths {
  fs::path bundle;  // B
  fs::path exe;     // B/bin/murmel
};

// A Linux install folder B with its executable, and nothing else.
InstallPaths make_install(const fs::path& scratch) {
  InstallPaths install{scratch / "B", scratch / "B" / "bin" / "murmel"};
  write_file(install.exe, "#!");
  return install;
}

// An install folder with `text` as B/vesk-update.json.
std::function<fs::path(const fs::path&)> with_config(std::string text) {
  return [text = std::move(text)](const fs::path& s) {
    auto i = make_install(s);
    write_file(i.bundle / "vesk-update.json", text);
    return i.exe;
  };
}

// One row of the table. `setup` only runs inside the loop, so building the table touches no files.
// `error` also selects the branch: with a text in it the call must fail with exactly that text,
// and `check` is not used.
struct ConfigCase {
  std::string name;
  std::function<fs::path(const fs::path& scratch)> setup;  // returns the executable path to use
  std::optional<std::string> home;
  std::optional<std::string> xdg;
  std::string error;                                       // empty: succeeds
  std::function<void(const UpdateConfig&, const fs::path& scratch)> check = {};
};

TEST(UpdateConfigTest, FromExecutableTable) {
  const std::string key = good_key();
  const std::string home = "/home/u";
  // 44 characters without "=" hold 33 bytes.
  const std::string key33 = vesk_update_testing::base64(std::string(33, 'k'));
  ASSERT_EQ(key33.size(), 44u);
  ASSERT_EQ(key33.find('='), std::string::npos);
  // Ed25519 stores y with its lowest byte first, so setting byte 0 alone makes y that small
  // number.
  std::string not_a_point(32, '\0');
  not_a_point[0] = 2;  // y = 2 solves the curve equation for no x
  // Unlike y = 2, y = 1 does lie on the curve, with x = 0. The row using it shows that such a key
  // is refused with the same text as one that is no point.
  std::string small_order(32, '\0');
  small_order[0] = 1;  // the neutral element
  const std::vector<ConfigCase> cases = {
      {"no configuration anywhere", [](const fs::path& s) { return make_install(s).exe; }, home, {},
       "no vesk-update.json in this app; pack it with [update] in vesk.toml"},
      {"Resources before bin",
       [&](const fs::path& s) {
         auto i = make_install(s);
         write_file(i.bundle / "Resources" / "vesk-update.json", config_json(key));
         // This second file lacks the required fields and would fail to parse, so success proves
         // that the one in Resources was taken.
         write_file(i.bundle / "bin" / "vesk-update.json", R"({"not": "a config"})");
         return i.exe;
       },
       home, {}, "", [](const UpdateConfig& c, const fs::path&) { EXPECT_EQ(c.app_id, "ai.murmel.app"); }},
      {"a folder named like the file is skipped",
       [&](const fs::path& s) {
         auto i = make_install(s);
         // A search that tested only for existence would stop at this folder and fail to read it;
         // the valid file one level up must be reached instead.
         fs::create_directories(i.bundle / "Resources" / "vesk-update.json");
         write_file(i.bundle / "vesk-update.json", config_json(key));
         return i.exe;
       },
       home, {}, "",
       [](const UpdateConfig& c, const fs::path& s) {
         // The bundle path comes back with links resolved, so the expected path is made canonical
         // too; the scratch folder may itself lie behind a link.
         EXPECT_EQ(c.bundle_path, fs::canonical(s / "B"));
         EXPECT_EQ(c.exe_relative_path, fs::path("bin/murmel"));
         EXPECT_EQ(c.layout, BundleLayout::linux_dir);
         EXPECT_EQ(c.updates_dir, fs::path("/home/u/.local/share/ai.murmel.app/updates"));
         EXPECT_EQ(c.public_key, vesk_update_testing::key_pair().public_key);
         EXPECT_EQ(c.feed_url, "http://h/u");
         EXPECT_EQ(c.version, "1.0.0");
         // The configuration text names none of the settings from here on, so these are the
         // defaults: 600 seconds is 10 minutes and 21'600 seconds is 6 hours.
         EXPECT_EQ(c.idle_after, std::chrono::seconds(600));
         EXPECT_EQ(c.check_every, std::chrono::seconds(21'600));
         EXPECT_TRUE(c.auto_download);
         EXPECT_EQ(c.install_policy, InstallPolicy::Idle);
       }},
      {"key with a trailing newline",
       with_config(config_json(key + "\\n")),
       home, {}, ""},
      {"33-byte key",
       with_config(config_json(key33)),
       home, {}, "update key: public key must be 32 bytes"},
      {"key not Base64",
       with_config(config_json("!!!")),
       home, {}, "update key: public key is not base64: invalid character at offset 0"},
      {"key that is no curve point",
       with_config(config_json(vesk_update_testing::base64(not_a_point))),
       home, {}, "update key: public key is not a valid Ed25519 key: not a valid point encoding"},
      {"key of small order",
       with_config(config_json(vesk_update_testing::base64(small_order))),
       home, {}, "update key: public key is not a valid Ed25519 key: not a valid point encoding"},
      {"empty HOME, no XDG_DATA_HOME",
       with_config(config_json(key)),
       "", {}, "no user data directory (HOME / LOCALAPPDATA is not set)"},
      {"absolute XDG_DATA_HOME",
       with_config(config_json(key)),
       home, "/data", "",
       [](const UpdateConfig& c, const fs::path&) {
         // An absolute XDG_DATA_HOME replaces the whole `<home>/.local/share` part; the app id and
         // `updates` are still appended.
         EXPECT_EQ(c.updates_dir, fs::path("/data/ai.murmel.app/updates"));
       }},
      {"relative XDG_DATA_HOME",
       with_config(config_json(key)),
       home, "data", "",
       [](const UpdateConfig& c, const fs::path&) {
         // A relative value is ignored rather than resolved against the working directory, so the
         // result is the same as with the variable unset.
         EXPECT_EQ(c.updates_dir, fs::path("/home/u/.local/share/ai.murmel.app/updates"));
       }},
      {"no layout",
       with_config(fmt::format(R"({{"feed_url": "f", "public_key": "{}", "app_id": "a", "version": "1"}})", key)),
       home, {}, "missing field `layout` at line 1 column 110"},
      {"unknown layout",
       with_config(config_json(key, "\"flatpak\"")),
       home, {},
       "unknown variant `flatpak`, expected one of `macos_app`, `linux_dir`, `windows_msi` at line 1 column 155"},
      {"layout as a one-key object, an unknown key",
       with_config(config_json(key, R"({"linux_dir": null})", R"(, "extra": [1])")),
       home, {}, "", [](const UpdateConfig& c, const fs::path&) { EXPECT_EQ(c.layout, BundleLayout::linux_dir); }},
      {"text after the configuration",
       with_config(config_json(key) + " x"),
       home, {}, "trailing characters at line 1 column 160"},
      {"executable reached through a link",
       [&](const fs::path& s) {
         auto i = make_install(s);
         // The configuration is found beside the link; the bundle root is the target's.
         fs::create_directories(s / "links");
         write_file(s / "links" / "vesk-update.json", config_json(key));
         fs::create_symlink(i.exe, s / "links" / "murmel");
         return s / "links" / "murmel";
       },
       home, {}, "",
       [](const UpdateConfig& c, const fs::path& s) {
         // Had the root been derived from the link's path, it would be the scratch folder itself,
         // because linux_dir goes up two levels from `links/murmel`.
         EXPECT_EQ(c.bundle_path, fs::canonical(s / "B"));
         EXPECT_EQ(c.exe_relative_path, fs::path("bin/murmel"));
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // A new folder for each row keeps one row's files out of the next row's search. It has to live
    // until `check` has run, as some checks resolve paths inside it.
    vesk_testing::ScratchDir scratch("update-config");
    const fs::path exe = row.setup(scratch.path());
    auto config = UpdateConfig::from_executable(exe, row.home, row.xdg);
    if (row.error.empty()) {
      ASSERT_TRUE(config.has_value()) << to_string(config.error());
      if (row.check) row.check(*config, scratch.path());
    } else {
      ASSERT_FALSE(config.has_value());
      EXPECT_EQ(to_string(config.error()), row.error);
    }
  }
}

TEST(UpdateConfigTest, ErrorsCarryTheirStepLabels) {
  vesk_testing::ScratchDir scratch("update-config");
  const auto missing = UpdateConfig::from_executable(make_install(scratch.path()).exe, "/home/u", {});
  ASSERT_FALSE(missing.has_value());
  ASSERT_TRUE(missing.error().is<UpdateError::Io>());
  // The label does not show up in the text from to_string, so the table above cannot notice a
  // wrong one. It reads `from_running_app` even though from_executable was called directly.
  EXPECT_EQ(std::get<UpdateError::Io>(missing.error().kind).operation, "from_running_app");

  const auto outside = UpdateConfig::for_bundle("/x", BundleLayout::macos_app);
  ASSERT_FALSE(outside.has_value());
  ASSERT_TRUE(outside.error().is<UpdateError::Io>());
  EXPECT_EQ(std::get<UpdateError::Io>(outside.error().kind).operation, "for_bundle");
}

TEST(UpdateConfigTest, BundleRootStopsAtTheRootFolder) {
  // macos_app goes up three levels from the executable, and "/x" has only the root folder above
  // it.
  const auto outside = UpdateConfig::for_bundle("/x", BundleLayout::macos_app);
  ASSERT_FALSE(outside.has_value());
  EXPECT_EQ(to_string(outside.error()), "/x is not inside a bundle");
  // "/x" has one ancestor only, even for the layout that needs two.
  EXPECT_FALSE(UpdateConfig::for_bundle("/x", BundleLayout::linux_dir).has_value());

  const auto root = UpdateConfig::for_bundle("/b/x", BundleLayout::linux_dir);
  ASSERT_TRUE(root.has_value());
  // Two levels up from "/b/x" is "/", which counts as a valid root; only running out of ancestors
  // is an error.
  EXPECT_EQ(*root, fs::path("/"));
  // The root already ends in its separator, so cutting one more character after the prefix would
  // lose the `b`.
  EXPECT_EQ(path_inside_bundle("/b/x", *root), fs::path("b/x"));

  // Three levels up: MacOS, Contents, then A.app. The windows_msi case below goes up one, to the
  // executable's own folder.
  EXPECT_EQ(UpdateConfig::for_bundle("/A.app/Contents/MacOS/a", BundleLayout::macos_app).value(), fs::path("/A.app"));
  EXPECT_EQ(UpdateConfig::for_bundle("/C/app.exe", BundleLayout::windows_msi).value(), fs::path("/C"));
  // An executable outside the root is kept whole.
  EXPECT_EQ(path_inside_bundle("/other/x", "/b"), fs::path("/other/x"));
  // "/bin" is a prefix of "/bin2/x" as text but not as path components, so the path must stay
  // whole.
  EXPECT_EQ(path_inside_bundle("/bin2/x", "/bin"), fs::path("/bin2/x"));
}

TEST(UpdateConfigTest, RunningTestExecutableHasNoConfiguration) {
  // The test executable ships no vesk-update.json: the real entry reaches step 2 and stops there.
  const auto config = UpdateConfig::from_running_app();
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(to_string(config.error()), "no vesk-update.json in this app; pack it with [update] in vesk.toml");
}

}  // namespace
}  // namespace vesk_update
