#pragma once
// The Ed25519 public key that signs the feed and every artifact. It comes from the bundle's
// configuration, never from the feed.
#include <array>
#include <cstdint>
#include <expected>
#include <string_view>

#include "framework/update/update_error.h"

namespace vesk_update {

struct UpdatePublicKey {
  std::array<std::uint8_t, 32> bytes{};  // the compressed point
  bool operator==(const UpdatePublicKey&) const = default;
};

// The configuration's `public_key` text: white space trimmed from both ends, strict Base64 of
// exactly 32 bytes that encode a usable Ed25519 point. Failures are `Key` errors:
// "public key is not base64: {}", "public key must be 32 bytes",
// "public key is not a valid Ed25519 key: not a valid point encoding".
std::expected<UpdatePublicKey, UpdateError> parse_update_public_key(std::string_view text);

}  // namespace vesk_update
