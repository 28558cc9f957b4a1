#pragma once
// Asset sources turn the path text of an AssetPath into bytes; the file-system source reads
// files under a root folder.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "framework/assets/asset_error.h"
#include "framework/assets/asset_path.h"
#include "framework/base/channel.h"

namespace vesk_assets {

// Bytes built into the program, or a shared block that the last copy releases. Copies are cheap;
// a caller that keeps the bytes beyond the copy it holds copies them out.
class AssetBytes {
 public:
  static AssetBytes from_static(std::span<const std::uint8_t> bytes) { return AssetBytes(bytes); }
  static AssetBytes shared(std::shared_ptr<const std::string> block) { return AssetBytes(std::move(block)); }

  std::span<const std::uint8_t> bytes() const;
  const std::uint8_t* data() const { return bytes().data(); }
  std::size_t size() const { return bytes().size(); }

 private:
  explicit AssetBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  explicit AssetBytes(std::shared_ptr<const std::string> block) : bytes_(std::move(block)) {}

  std::variant<std::span<const std::uint8_t>, std::shared_ptr<const std::string>> bytes_;
};

// Shared by the server's workers and the thread that drives it: every operation is thread-safe.
class AssetSource {
 public:
  virtual ~AssetSource() = default;

  // The bytes of `path` (a normalised asset path text, without a source name). `NotFound` means
  // this source lacks the path, and lets the server try another.
  virtual std::expected<AssetBytes, SourceError> read(std::string_view path) const = 0;

  // Called when the server updates: a source with state of its own (a download) brings it up to
  // date here.
  virtual void update() = 0;

  // A source that can watch posts the AssetPath of every changed asset on `changes`; `label`
  // names what is watched in the source's own messages. A failure is `WatchFailed`.
  virtual std::expected<void, SourceError> watch(vesk::Sender<AssetPath> changes,
                                                 std::shared_ptr<const std::string> label) = 0;
};

// Files under a root folder. Without a folder (no asset root was found) every read is `NotFound`:
// the source never falls back to the working directory.
class FileSystemSource final : public AssetSource {
 public:
  explicit FileSystemSource(std::optional<std::filesystem::path> root) : root_(std::move(root)) {}

  const std::optional<std::filesystem::path>& root() const { return root_; }

  // The root joined with `path`, read whole: a missing file is `NotFound`, any other failure (a
  // folder, a file that cannot be read, anything but a regular file) `ReadFailed` with the
  // system's message.
  std::expected<AssetBytes, SourceError> read(std::string_view path) const override;
  // Nothing to bring up to date.
  void update() override {}
  // Accepted and released: this source posts no notices.
  std::expected<void, SourceError> watch(vesk::Sender<AssetPath> changes,
                                         std::shared_ptr<const std::string> label) override;

 private:
  std::optional<std::filesystem::path> root_;
};

}  // namespace vesk_assets
