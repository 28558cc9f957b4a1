#pragma once
// Identifiers derived from a domain and an ordered list of byte strings: the same input gives the
// same identifier on every run and machine, with no key and nothing per run.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "framework/identity/id128.h"

namespace vesk_identity {

// The domains the framework derives in.
inline constexpr std::string_view kCoordinatorDomain = "vesk.coordinator";           // one part: "product-root:..."
inline constexpr std::string_view kPackageDigestDomain = "vesk.pkg";                  // package name, version
inline constexpr std::string_view kManifestDigestDomain = "vesk.mfst";                // package name, version
inline constexpr std::string_view kComponentSourceDomain = "vesk.component.source";  // four parts

// The bytes that are hashed: the tag "VESK\0ID\0V1", the domain's length (u32) and bytes, the
// number of parts (u32), then each part's length (u64) and bytes; every integer big-endian. The
// domain must match [a-z][a-z0-9_.-]*: anything else is a programming error and stops the program.
std::string id_hash_input(std::string_view domain, std::span<const std::string_view> parts);
std::string id_hash_input(std::string_view domain, std::initializer_list<std::string_view> parts);

// The first 16 bytes of the BLAKE3 digest of id_hash_input.
Id128 derive_id128(std::string_view domain, std::span<const std::string_view> parts);
Id128 derive_id128(std::string_view domain, std::initializer_list<std::string_view> parts);

}  // namespace vesk_identity
