// The process-wide font manifest result. This executable runs from a folder of its own, beside the
// "assets" folder the build copies there, so the default asset server finds that folder and no
// other test process sees it.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "framework/app/font_manifest_loader.h"
#include "framework/assets/default_asset_server.h"

namespace vesk_app {
namespace {

// Has nothing, so every read passes on to the default source; counts what is asked.
class CountingSource final : public vesk_assets::AssetSource {
 public:
  std::expected<vesk_assets::AssetBytes, vesk_assets::SourceError> read(std::string_view path) const override {
    ++reads;
    return std::unexpected(vesk_assets::SourceError{vesk_assets::SourceError::NotFound{std::string(path)}});
  }
  void update() override {}
  std::expected<void, vesk_assets::SourceError> watch(vesk::Sender<vesk_assets::AssetPath>,
                                                      std::shared_ptr<const std::string>) override {
    return {};
  }
  mutable std::atomic<int> reads = 0;
};

TEST(FontManifestCell, TheFirstResultIsKeptWithItsError) {
  const auto server = vesk_assets::global_asset_source();
  const auto* files = dynamic_cast<const vesk_assets::FileSystemSource*>(server->default_source().get());
  ASSERT_NE(files, nullptr);
  ASSERT_TRUE(files->root().has_value());
  EXPECT_EQ(files->root()->filename(), "assets");
  EXPECT_EQ(files->root()->parent_path().filename(), "font_manifest_cell");
  const auto counting = std::make_shared<CountingSource>();
  server->mount(counting);

  // Concurrent first requests wait for the one evaluation: the manifest and the font it names.
  std::array<std::expected<vesk_text::FontStack, FontError>, 4> results{
      std::unexpected(FontError{}), std::unexpected(FontError{}), std::unexpected(FontError{}),
      std::unexpected(FontError{})};
  {
    std::vector<std::jthread> threads;
    for (auto& result : results) threads.emplace_back([&result] { result = load_font_manifest(); });
  }
  for (const auto& result : results) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(to_string(result.error()), "font `fonts/missing.ttf` could not be read");
  }
  EXPECT_EQ(counting->reads, 2);

  // A later request reads no file at all.
  const auto again = load_font_manifest();
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), results[0].error());
  EXPECT_EQ(counting->reads, 2);
}

}  // namespace
}  // namespace vesk_app
