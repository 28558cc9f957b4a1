/*
 * Yields asset bytes as one kind of view, whether they are built in or held in a shared block, and
 * fills such a block from a file read whole under the root folder.
 */
#include "framework/assets/asset_source.h"

#include <cerrno>
#include <system_error>

#include "framework/base/file_io.h"

namespace vesk_assets {

std::span<const std::uint8_t> AssetBytes::bytes() const {
  if (const auto* fixed = std::get_if<std::span<const std::uint8_t>>(&bytes_)) return *fixed;
  // The view points into the string, so it lasts only while some copy of the AssetBytes still
  // holds the block.
  const auto& block = std::get<std::shared_ptr<const std::string>>(bytes_);
  return {reinterpret_cast<const std::uint8_t*>(block->data()), block->size()};
}

std::expected<AssetBytes, SourceError> FileSystemSource::read(std::string_view path) const {
  if (!root_) return std::unexpected(SourceError{SourceError::NotFound{std::string(path)}});
  auto contents = vesk::read_regular_file(*root_ / path);
  if (!contents) {
    if (contents.error() == ENOENT) return std::unexpected(SourceError{SourceError::NotFound{std::string(path)}});
    return std::unexpected(
        SourceError{SourceError::ReadFailed{std::string(path), std::generic_category().message(contents.error())}});
  }
  // The contents are moved into the block rather than copied, and every later copy of the result
  // shares that one string.
  return AssetBytes::shared(std::make_shared<const std::string>(std::move(*contents)));
}

std::expected<void, SourceError> FileSystemSource::watch(vesk::Sender<AssetPath> changes,
                                                         std::shared_ptr<const std::string> label) {
  // Taken by value, so both are released on return.
  (void)changes;
  (void)label;
  return {};
}

}  // namespace vesk_assets
