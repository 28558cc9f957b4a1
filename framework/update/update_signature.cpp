#include "framework/update/update_signature.h"

#include <sodium.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "framework/base/utf8.h"
#include "framework/base/white_space.h"
#include "framework/identity/blake3_hash.h"
#include "framework/update/sodium_library.h"
#include "framework/update/strict_base64.h"

namespace vesk_update {

std::expected<void, UpdateError> verify_update_signature(const UpdatePublicKey& key, std::string_view message,
                                                         std::string_view signature_text, std::string_view label) {
  ensure_sodium();
  const auto refused = [&] { return std::unexpected(UpdateError{UpdateError::NotSigned{std::string(label)}}); };
  // Bytes that are not UTF-8 become U+FFFD first, which no Base64 text holds.
  const std::string text = vesk::utf8_lossy(signature_text);
  auto signature = decode_strict_base64(vesk::trim_white_space(text));
  if (!signature || signature->size() != crypto_sign_BYTES) return refused();
  // libsodium's verifier refuses S at or above the group order and small-order R and keys, and
  // compares the recomputed R byte for byte.
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                  reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                  key.bytes.data()) != 0) {
    return refused();
  }
  return {};
}

std::string blake3_hex(std::string_view bytes) {
  return fmt::format("{:02x}", fmt::join(vesk_identity::blake3_digest(bytes), ""));
}

std::expected<void, UpdateError> check_artifact(const Artifact& artifact, std::string_view bytes,
                                                const UpdatePublicKey& key) {
  // The length first: a wrong-sized file is refused before it is hashed.
  if (bytes.size() != artifact.size) {
    return std::unexpected(UpdateError{
        UpdateError::Invalid{fmt::format("{} is {} bytes, the feed says {}", artifact.file, bytes.size(), artifact.size)}});
  }
  if (blake3_hex(bytes) != artifact.blake3) {
    return std::unexpected(UpdateError{UpdateError::Invalid{fmt::format("{} does not match its hash", artifact.file)}});
  }
  return verify_update_signature(key, bytes, artifact.signature, artifact.file);
}

}  // namespace vesk_update
