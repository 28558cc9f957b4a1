#include "framework/update/public_key.h"

#include <sodium.h>

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "framework/base/white_space.h"
#include "framework/update/sodium_library.h"
#include "framework/update/strict_base64.h"

namespace vesk_update {

std::expected<UpdatePublicKey, UpdateError> parse_update_public_key(std::string_view text) {
  ensure_sodium();
  auto decoded = decode_strict_base64(vesk::trim_white_space(text));
  if (!decoded) {
    return std::unexpected(UpdateError{UpdateError::Key{fmt::format("public key is not base64: {}", decoded.error())}});
  }
  UpdatePublicKey key;
  if (decoded->size() != key.bytes.size()) {
    return std::unexpected(UpdateError{UpdateError::Key{"public key must be 32 bytes"}});
  }
  std::copy(decoded->begin(), decoded->end(), reinterpret_cast<char*>(key.bytes.data()));
  // Stricter than "any compressed point": this check also refuses non-canonical encodings,
  // points of small order and points outside the prime-order subgroup. A small-order key would
  // fail every signature check anyway; the others would be accepted by the verifier, yet no key
  // made by the standard key generation is one of them, so such a key is refused here, at
  // start-up, rather than used.
  if (crypto_core_ed25519_is_valid_point(key.bytes.data()) != 1) {
    return std::unexpected(
        UpdateError{UpdateError::Key{"public key is not a valid Ed25519 key: not a valid point encoding"}});
  }
  return key;
}

}  // namespace vesk_update
