#pragma once
// Import cache files: one per import digest, listing every file the import read with the hash it
// had, then the importer's packed payload. Any problem reading one is a miss, and a write that
// fails is dropped: the cache never fails a load.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "framework/assets/asset_id.h"
#include "framework/assets/import_job.h"

namespace vesk_assets {

struct CacheFileContents {
  std::vector<Dependency> dependencies;
  std::vector<std::uint8_t> payload;
};

// <folder>/<64 hex digits of the digest>.vac; the schema is not part of the name.
std::filesystem::path cache_file_path(const std::filesystem::path& folder, const AssetId& id);

// The file's dependencies and payload, or nothing for a missing, short, foreign or malformed file.
// Whether the dependencies still hold is the caller's question.
std::optional<CacheFileContents> read_cache_file(const std::filesystem::path& folder, const AssetId& id);

// The file as one complete piece: written under a name no other writer uses, then renamed into
// place, so a reader never sees half of one and the last rename wins.
void write_cache_file(const std::filesystem::path& folder, const AssetId& id, std::span<const Dependency> dependencies,
                      std::span<const std::uint8_t> payload);

// The bytes of a cache file, as written.
std::vector<std::uint8_t> encode_cache_file(std::span<const Dependency> dependencies,
                                            std::span<const std::uint8_t> payload);
// The records of a cache file's bytes; nothing on any flaw. `reserved` gets the number of records
// room was made for up front.
std::optional<CacheFileContents> decode_cache_file(std::span<const std::uint8_t> bytes,
                                                   std::size_t* reserved = nullptr);

}  // namespace vesk_assets
