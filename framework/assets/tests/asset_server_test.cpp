/*
 * Exercises reading bytes through an AssetServer: choosing a source by name, falling through
 * mounted sources, reading real files, and the wording of each error. Most server tests use a stub
 * source with one fixed answer, so the result text tells which source replied and its counter
 * tells whether it was asked at all. The file tests use scratch directories instead, and one of
 * them changes the process's working directory for a moment.
 */
#include "framework/assets/asset_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <string>

#include "framework/assets/default_asset_server.h"
#include "framework/assets/server_builder.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_assets {
namespace {

// Takes the length from `size()`, so zero bytes inside the data survive.
std::string text_of(const AssetBytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Answers every read with one fixed result and counts the reads.
class FixedSource final : public AssetSource {
 public:
  // Takes either the bytes to serve or the error to fail with, which lets one class play both a
  // source that has the file and one that doesn't.
  explicit FixedSource(std::expected<std::string, SourceError> answer) : answer_(std::move(answer)) {}
  std::expected<AssetBytes, SourceError> read(std::string_view) const override {
    ++reads;
    if (!answer_) return std::unexpected(answer_.error());
    // Each read hands out a new shared block, so the returned bytes don't depend on this source
    // staying alive.
    return AssetBytes::shared(std::make_shared<const std::string>(*answer_));
  }
  void update() override {}
  // Reports success and lets the sender go when the call returns, so no change is ever announced.
  std::expected<void, SourceError> watch(vesk::Sender<AssetPath>, std::shared_ptr<const std::string>) override {
    return {};
  }
  // Mutable because `read` is const, and atomic so that reads from several threads are still
  // counted correctly.
  mutable std::atomic<int> reads = 0;

 private:
  std::expected<std::string, SourceError> answer_;
};

std::shared_ptr<FixedSource> having(std::string bytes) { return std::make_shared<FixedSource>(std::move(bytes)); }
std::shared_ptr<FixedSource> failing(SourceError error) {
  return std::make_shared<FixedSource>(std::unexpected(std::move(error)));
}
// Both errors carry "a.png", the path the mounting tests read, so the expected messages come out
// with matching names.
const SourceError kNotFound{SourceError::NotFound{"a.png"}};
const SourceError kReadFailed{SourceError::ReadFailed{"a.png", "Permission denied"}};

// The text of what reading `text` from `server` gives: the bytes, or the error's message.
std::string read_text(const AssetServer& server, std::string_view text) {
  // `text` must be a valid asset path, as the parse result is dereferenced unchecked.
  const auto bytes = read_asset_bytes(server, *AssetPath::parse(text));
  return bytes ? text_of(*bytes) : to_string(bytes.error());
}

TEST(AssetErrors, ShowPathsAndNamesQuoted) {
  const auto path = *AssetPath::parse("dlc://x.png");
  const struct {
    AssetError error;
    std::string_view text;
  } cases[] = {
      {{AssetError::InvalidPath{PathError{PathErrorKind::Absolute, "/a"}}},
       "asset path \"/a\" is absolute; asset paths are relative to their source root"},
      {{AssetError::Source{{SourceError::NotFound{"x.png"}}, path}},
       "dlc://x.png: asset \"x.png\" does not exist in its source"},
      {{AssetError::Source{{SourceError::GenerateFailed{"x.png", "no seed"}}, path}},
       "dlc://x.png: asset \"x.png\" could not be generated: no seed"},
      {{AssetError::Source{{SourceError::ReadFailed{"x.png", "Is a directory"}}, path}},
       "dlc://x.png: asset \"x.png\" could not be read: Is a directory"},
      {{AssetError::Source{{SourceError::SourceNotRegistered{"dlc"}}, path}},
       "dlc://x.png: asset source \"dlc\" is not registered; add it with AssetServerBuilder::source"},
      {{AssetError::Source{{SourceError::WatchFailed{"no inotify"}}, path}},
       "dlc://x.png: watching for asset changes failed: no inotify"},
      {{AssetError::Source{{SourceError::StillDownloading{"x.png"}}, path}},
       "dlc://x.png: asset \"x.png\" is still downloading; it loads when it arrives (build the server with "
       "watch_for_changes)"},
      {{AssetError::Source{{SourceError::PackNotInstalled{"x\".png", "extra"}}, path}},
       "dlc://x.png: asset \"x\\\".png\" is in download pack `extra`, which is not installed; request it with "
       "Packs::request and load it once Packs::state is Installed"},
      {{AssetError::NoImporter{{"tar.gz", "gz"}, *AssetPath::parse("x.tar.gz"), "vesk_assets::Texture"}},
       "no importer produces vesk_assets::Texture from x.tar.gz (extensions tried: [\"tar.gz\", \"gz\"]); register "
       "one with AssetServerBuilder::loader"},
      {{AssetError::ImporterNotRegistered{"vesk.texture"}},
       "importer vesk.texture is not registered; register it with AssetServerBuilder::loader"},
      {{AssetError::ImportFailed{*AssetPath::parse("a.glb"), "vesk.gltf", std::make_shared<ImporterPanic>("boom")}},
       "a.glb: vesk.gltf failed: importer panicked: boom"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_string(c.error), c.text);
  // The debug form escapes the message's quotes, whereas the ImportFailed row above shows the
  // plain text.
  EXPECT_EQ(ImporterPanic("say \"hi\"").debug(), "ImporterPanic { message: \"say \\\"hi\\\"\" }");
}

TEST(ReadAssetBytes, PicksTheSourceByName) {
  const AssetServer server = AssetServerBuilder().default_source(having("default")).build();
  // A named path never falls back to the default source, even when it has the file.
  EXPECT_EQ(read_text(server, "pack://a.png"),
            "pack://a.png: asset source \"pack\" is not registered; add it with AssetServerBuilder::source");
  const AssetServer with_pack =
      AssetServerBuilder().default_source(having("default")).source("pack", having("pack")).build();
  EXPECT_EQ(read_text(with_pack, "pack://a.png"), "pack");
  EXPECT_EQ(read_text(with_pack, "a.png"), "default");

  // A server built without a default source reports it under the placeholder name "<default>" and
  // not as a missing file.
  const AssetServer empty;
  EXPECT_EQ(read_text(empty, "a.png"),
            "a.png: asset source \"<default>\" is not registered; add it with AssetServerBuilder::source");
}

TEST(ReadAssetBytes, MountedSourcesPassOnlyNotFound) {
  {
    const AssetServer server = AssetServerBuilder().default_source(having("default")).build();
    // Kept in a variable so its read count can be checked after the server has used it.
    const auto lacking = failing(kNotFound);
    server.mount(lacking);
    server.mount(having("second"));
    // The default source has an answer as well, so getting "second" shows that mounted sources are
    // asked before it.
    EXPECT_EQ(read_text(server, "a.png"), "second");
    // One read proves the first mounted source was asked and its NotFound passed the search on to
    // the next.
    EXPECT_EQ(lacking->reads, 1);
  }
  {
    const AssetServer server;
    const auto second = having("second");
    server.mount(failing(kReadFailed));
    server.mount(second);
    EXPECT_EQ(read_text(server, "a.png"), "a.png: asset \"a.png\" could not be read: Permission denied");
    // A failed read ends the search. Going on would hide a broken file behind another source's
    // copy.
    EXPECT_EQ(second->reads, 0);
  }
  {
    // The default source's NotFound is the answer.
    const AssetServer server = AssetServerBuilder().default_source(failing(kNotFound)).build();
    server.mount(failing(kNotFound));
    EXPECT_EQ(read_text(server, "a.png"), "a.png: asset \"a.png\" does not exist in its source");
  }
}

TEST(FileSystemSource, ReadsUnderItsRoot) {
  vesk_testing::ScratchDir dir;
  const auto root = dir.path() / "assets";
  vesk_testing::write_file(root / "models" / "a.glb", "glb");
  // A directory named like an asset exists but can't be read as a file, so it must give ReadFailed
  // and not NotFound.
  std::filesystem::create_directories(root / "models" / "folder.glb");
  // Asserted, because without the pipe the check below would merely test a missing file.
  ASSERT_EQ(::mkfifo((root / "models" / "pipe.glb").c_str(), 0600), 0);
  FileSystemSource source(root);

  const auto bytes = source.read("models/a.glb");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(text_of(*bytes), "glb");
  const SourceError missing{SourceError::NotFound{"models/b.glb"}};
  const SourceError folder{SourceError::ReadFailed{"models/folder.glb", "Is a directory"}};
  EXPECT_EQ(source.read("models/b.glb").error(), missing);
  EXPECT_EQ(source.read("models/folder.glb").error(), folder);
  // A FIFO is refused at once instead of waiting for a writer that may never come.
  const SourceError pipe{SourceError::ReadFailed{"models/pipe.glb", "Invalid argument"}};
  EXPECT_EQ(source.read("models/pipe.glb").error(), pipe);

  // The receiver stays here to observe the channel: it can report Closed only once no sender is
  // left, and the test's own sender is moved into `watch`.
  auto [sender, receiver] = vesk::unbounded_channel<AssetPath>();
  EXPECT_TRUE(source.watch(std::move(sender), std::make_shared<const std::string>("assets")).has_value());
  EXPECT_EQ(receiver.try_recv().error(), vesk::RecvError::Closed);  // the sender was released
}

TEST(DefaultAssetServer, WithoutARootReadsNothingFromTheWorkingDirectory) {
  vesk_testing::ScratchDir dir;
  vesk_testing::write_file(dir.path() / "vesk-fonts" / "manifest.json", "{}");
  // The working directory belongs to the whole process, so it is saved here and put back before
  // the expectations run and before the scratch directory is removed.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const auto server = make_default_asset_server(std::nullopt);
  // Read while the working directory holds a file of exactly this name, so a source that fell back
  // to relative paths would return "{}".
  const std::string text = read_text(*server, "vesk-fonts/manifest.json");
  std::filesystem::current_path(previous);
  EXPECT_EQ(text, "vesk-fonts/manifest.json: asset \"vesk-fonts/manifest.json\" does not exist in its source");

  // The same folder passed as the root does serve the file, so the miss above came from the absent
  // root and not from the path.
  const auto rooted = make_default_asset_server(dir.path());
  EXPECT_EQ(read_text(*rooted, "vesk-fonts/manifest.json"), "{}");
}

TEST(AssetBytes, StaticAndSharedGiveTheirBytes) {
  static constexpr std::array<std::uint8_t, 3> kBuiltIn{1, 2, 3};
  const auto fixed = AssetBytes::from_static(kBuiltIn);
  // Equal addresses show that static bytes are referenced and not copied, so the array has to
  // outlive every use of them.
  EXPECT_EQ(fixed.data(), kBuiltIn.data());
  EXPECT_EQ(fixed.size(), 3U);
  auto block = std::make_shared<const std::string>("abcd");
  const auto shared = AssetBytes::shared(block);
  const AssetBytes copy = shared;
  EXPECT_EQ(copy.data(), reinterpret_cast<const std::uint8_t*>(block->data()));
  // The three owners are `block`, `shared` and `copy`; copying adds an owner, not another buffer.
  EXPECT_EQ(block.use_count(), 3);
}

}  // namespace
}  // namespace vesk_assets
