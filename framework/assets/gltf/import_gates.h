#pragma once
// What a document must declare before any stage runs: a 2.x version, a minimum version of 2.0
// when it names one, and only required extensions this importer reads.
#include <expected>
#include <string>
#include <vector>

#include "framework/assets/gltf/data_root.h"
#include "framework/assets/gltf/error.h"

namespace vesk_assets::gltf {

// The major version (text up to the first ".") is 2: an optional "+" then decimal digits fitting
// 32 bits, so "02.0" passes and "", "v2" and "3.0" do not.
bool is_version_2(std::string_view version);
// The first two parts are 2 and 0; later parts are not looked at ("2.0.1" passes, "2" does not).
bool is_min_version_2_0(std::string_view min_version);

// Version, then minVersion, then extensionsRequired in order.
std::expected<void, GltfError> check_document_gates(const Root& root);

// The entries of extensionsUsed this importer does not read, in order, duplicates kept.
std::vector<std::string> ignored_extensions(const Root& root);

}  // namespace vesk_assets::gltf
