/*
 * Derives a 128-bit identifier for a component from its source path, the fixed package name and
 * version, and two ABI tags. The package name and version are hashed under two separate domains,
 * and both digests are joined with them into one input of the final derivation. Changing any
 * constant, separator or the order of the parts changes the identifiers.
 */
#include "framework/ui/kit/component_source.h"

#include <string>

#include "framework/identity/blake3_hash.h"
#include "framework/identity/derive.h"

namespace vesk_ui::kit {
namespace {

constexpr std::string_view kFoundationAbi = "foundation-abi-v1";
constexpr std::string_view kComponentAbi = "component-abi-v1";

vesk_identity::Blake3Digest package_digest(std::string_view domain) {
  return vesk_identity::blake3_digest(
      vesk_identity::id_hash_input(domain, {kComponentPackageName, kComponentPackageVersion}));
}

// Borrows the digest's bytes without copying, so the digest must outlive the view; the caller
// keeps both digests in named locals.
std::string_view bytes_of(const vesk_identity::Blake3Digest& digest) {
  return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

}  // namespace

vesk_identity::Id128 component_source_id(std::string_view source_path) {
  const vesk_identity::Blake3Digest package = package_digest(vesk_identity::kPackageDigestDomain);
  const vesk_identity::Blake3Digest manifest = package_digest(vesk_identity::kManifestDigestDomain);
  // Name, version and the two digests, each closed by a zero byte except the last.
  std::string package_part;
  package_part.append(kComponentPackageName).push_back('\0');
  package_part.append(kComponentPackageVersion).push_back('\0');
  package_part.append(bytes_of(package)).push_back('\0');
  package_part.append(bytes_of(manifest));
  return vesk_identity::derive_id128(vesk_identity::kComponentSourceDomain,
                                     {kFoundationAbi, package_part, source_path, kComponentAbi});
}

}  // namespace vesk_ui::kit
