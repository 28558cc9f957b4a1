#pragma once
// The sources an asset server reads through, and the one entry that reads an asset's bytes.
// Named sources and the default source are set while the server is assembled, before it is
// shared; mounted sources may be added at any time.
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/asset_error.h"
#include "framework/assets/asset_path.h"
#include "framework/assets/asset_source.h"

namespace vesk_assets {

class AssetServer {
 public:
  // The source for paths that name `name` ('pack://a.png'); a second one under a name replaces it.
  void add_source(std::string name, std::shared_ptr<AssetSource> source);
  // Consulted, in the order mounted, before the default source for paths without a source name.
  void mount(std::shared_ptr<AssetSource> source);
  void set_default_source(std::shared_ptr<AssetSource> source);

  std::shared_ptr<AssetSource> named_source(std::string_view name) const;
  // A copy of the list, taken under the read lock so no read runs with the lock held.
  std::vector<std::shared_ptr<AssetSource>> mounted_sources() const;
  const std::shared_ptr<AssetSource>& default_source() const { return default_source_; }

 private:
  std::map<std::string, std::shared_ptr<AssetSource>, std::less<>> named_sources_;
  mutable std::shared_mutex mounted_mutex_;
  std::vector<std::shared_ptr<AssetSource>> mounted_sources_;  // guarded by mounted_mutex_
  std::shared_ptr<AssetSource> default_source_;
};

// A named path reads from its source alone (an unregistered name fails, whatever the other
// sources hold). A path without a name asks the mounted sources in order, passing on only
// `NotFound`, then the default source; with none, the source name is "<default>". Every source
// failure comes back as `Source` with the path.
std::expected<AssetBytes, AssetError> read_asset_bytes(const AssetServer& server, const AssetPath& path);

}  // namespace vesk_assets
