#pragma once
// Ed25519 signatures (RFC 8032, with SHA-512) over the feed and every artifact, and the checks a
// downloaded artifact passes before anything uses it.
#include <expected>
#include <string>
#include <string_view>

#include "framework/update/feed.h"
#include "framework/update/public_key.h"
#include "framework/update/update_error.h"

namespace vesk_update {

// Verifies `signature_text` (strict Base64 of 64 bytes, white space allowed around it; bytes
// that are not UTF-8 fail) as the
// signature of `message` by `key`. Every failure is NotSigned carrying `label`. Refused as well:
// S not below the group order, and R or the key of small order.
std::expected<void, UpdateError> verify_update_signature(const UpdatePublicKey& key, std::string_view message,
                                                         std::string_view signature_text, std::string_view label);

// The BLAKE3 digest of `bytes` as 64 lowercase hexadecimal digits.
std::string blake3_hex(std::string_view bytes);

// The artifact checks, in order: its length ("<file> is <n> bytes, the feed says <size>"), its
// BLAKE3 digest compared as text ("<file> does not match its hash"), then its signature.
std::expected<void, UpdateError> check_artifact(const Artifact& artifact, std::string_view bytes,
                                                const UpdatePublicKey& key);

}  // namespace vesk_update
