#pragma once
// A buffer view under EXT_meshopt_compression or KHR_meshopt_compression: its record read and
// checked, its stream found, decoded and unfiltered.
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "framework/assets/gltf/data_rules.h"
#include "framework/assets/gltf/error.h"
#include "framework/assets/gltf/import_buffers.h"
#include "framework/json/json.h"

namespace vesk_assets::gltf {

// Views decode to at most this many bytes, tested before anything is allocated.
inline constexpr std::uint64_t kMeshoptViewByteLimit = std::uint64_t{1} << 31;

// `extension` is the name the record was found under (it decides whether COLOR is allowed and is
// what messages name); `view` the view's index.
std::expected<std::vector<std::uint8_t>, GltfError> decode_meshopt_view(std::string_view extension,
                                                                        const vesk_json::JsonValue& record,
                                                                        std::span<const BufferData> buffers,
                                                                        Index view);

}  // namespace vesk_assets::gltf
