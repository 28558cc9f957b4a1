#pragma once
// Bringing the value tree of an older settings file to the current layout, before it is read.
#include <cstdint>

#include "framework/json/value.h"

namespace murmel {

// The layout version of a parsed file: the root object's "version" when it is a non-negative
// integer, otherwise 0.
std::uint64_t settings_file_version(const vesk_json::JsonValue& root);

// Applies every migration step for `version` (0 to 6) to the tree; version 7 and above are left alone.
void migrate_settings_tree(vesk_json::JsonValue& root, std::uint64_t version);

}  // namespace murmel
