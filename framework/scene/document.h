#pragma once
// Scene documents: a tree of nodes as plain data, each with an id, an optional parent and name,
// its components as JSON values under their keys, and optionally a prefab document instantiated
// under it with overrides.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/json/value.h"

namespace vesk_scene::document {

// Changes one node of a prefab instance: `target` is the path of node ids from the instance down
// to the node. Without a value the component is removed (for the key "name", the name cleared).
struct PrefabOverride {
  std::vector<std::uint32_t> target{};
  std::string key{};
  std::optional<vesk_json::JsonValue> value{};
};

struct SceneNode {
  std::optional<std::string> name{};
  std::optional<std::string> prefab{};
  std::vector<PrefabOverride> overrides{};
  std::optional<std::uint32_t> parent{};
  std::map<std::string, vesk_json::JsonValue, std::less<>> components{};
  std::uint32_t id = 0;
};

struct SceneDocument {
  std::string source{};
  std::vector<SceneNode> nodes{};
};

using PrefabTable = std::unordered_map<std::string, std::shared_ptr<const SceneDocument>>;

}  // namespace vesk_scene::document
