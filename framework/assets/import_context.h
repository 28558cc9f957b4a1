#pragma once
// What an importer gets beside its bytes: a way to read the files it refers to, which records
// each of them so a change to any reloads the asset, and a list for the handles of sub-assets it
// adds to the server (`server().add(...)`) and keeps alive.
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/assets/asset_handle.h"
#include "framework/assets/asset_path.h"
#include "framework/assets/asset_server.h"
#include "framework/assets/asset_source.h"
#include "framework/assets/import_job.h"

namespace vesk_assets {

class ImportContext {
 public:
  ImportContext(AssetServer server, AssetPath path) : server_(std::move(server)), path_(std::move(path)) {}

  // The reference resolved against the asset's own path and read; on success it joins the
  // dependencies with the hash of its bytes. A failure is the error's message text.
  std::expected<AssetBytes, std::string> read_dependency(std::string_view reference);

  const AssetServer& server() const { return server_; }
  // The asset being imported, the base of relative references.
  const AssetPath& path() const { return path_; }

  std::vector<Dependency> dependencies;  // every file read so far, in order
  std::vector<AssetHandle> handles;      // sub-assets the imported asset keeps alive

 private:
  AssetServer server_;
  AssetPath path_;
};

}  // namespace vesk_assets
