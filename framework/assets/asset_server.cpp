#include "framework/assets/asset_server.h"

#include <mutex>

namespace vesk_assets {
namespace {

std::unexpected<AssetError> source_failure(SourceError error, const AssetPath& path) {
  return std::unexpected(AssetError{AssetError::Source{std::move(error), path}});
}

std::expected<AssetBytes, AssetError> read_from(const AssetSource& source, const AssetPath& path) {
  auto bytes = source.read(path.path());
  if (!bytes) return source_failure(std::move(bytes.error()), path);
  return std::move(*bytes);
}

}  // namespace

void AssetServer::add_source(std::string name, std::shared_ptr<AssetSource> source) {
  named_sources_.insert_or_assign(std::move(name), std::move(source));
}

void AssetServer::mount(std::shared_ptr<AssetSource> source) {
  const std::unique_lock lock(mounted_mutex_);
  mounted_sources_.push_back(std::move(source));
}

void AssetServer::set_default_source(std::shared_ptr<AssetSource> source) { default_source_ = std::move(source); }

std::shared_ptr<AssetSource> AssetServer::named_source(std::string_view name) const {
  const auto found = named_sources_.find(name);
  if (found == named_sources_.end()) return nullptr;
  return found->second;
}

std::vector<std::shared_ptr<AssetSource>> AssetServer::mounted_sources() const {
  const std::shared_lock lock(mounted_mutex_);
  return mounted_sources_;
}

std::expected<AssetBytes, AssetError> read_asset_bytes(const AssetServer& server, const AssetPath& path) {
  if (const auto name = path.source()) {
    const auto source = server.named_source(*name);
    if (!source) return source_failure(SourceError{SourceError::SourceNotRegistered{std::string(*name)}}, path);
    return read_from(*source, path);
  }
  for (const auto& source : server.mounted_sources()) {
    auto bytes = source->read(path.path());
    if (bytes) return std::move(*bytes);
    if (!std::holds_alternative<SourceError::NotFound>(bytes.error().kind)) {
      return source_failure(std::move(bytes.error()), path);
    }
  }
  if (const auto& fallback = server.default_source()) return read_from(*fallback, path);
  return source_failure(SourceError{SourceError::SourceNotRegistered{"<default>"}}, path);
}

}  // namespace vesk_assets
