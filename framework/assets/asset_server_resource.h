#pragma once
// The world resource through which systems reach the process's asset server: one shared handle,
// so a world holds a reference to the server rather than a server of its own.
#include <memory>

#include "framework/assets/asset_server.h"
#include "framework/base/type_identity.h"

namespace vesk_assets {

struct AssetServerResource {
  std::shared_ptr<AssetServer> server;
};

// The server a world's resource holds; null without the resource or with an empty handle.
template <class WorldLike>
const AssetServer* world_asset_server(const WorldLike& world) {
  const AssetServerResource* found = world.template get_resource<AssetServerResource>();
  return found != nullptr ? found->server.get() : nullptr;
}

}  // namespace vesk_assets

template <>
struct vesk::TypeName<vesk_assets::AssetServerResource> : vesk::NamedAs<"vesk_assets::server::AssetServer"> {};
