/*
 * Hashes a byte string in one call, once the library's choice of SIMD code is settled.
 */
#include "framework/identity/blake3_hash.h"

#include <blake3.h>

namespace vesk_identity {

void detect_blake3_features_once() {
  static const bool detected = [] {
    blake3_hasher hasher;
    blake3_hasher_init(&hasher);
    std::uint8_t out[BLAKE3_OUT_LEN];
    // Finalizing compresses a block even for empty input, and that makes the library choose its
    // code; initialising alone would not.
    blake3_hasher_finalize(&hasher, out, sizeof out);
    return true;
  }();
  (void)detected;
}

Blake3Digest blake3_digest(std::string_view bytes) {
  detect_blake3_features_once();
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, bytes.data(), bytes.size());
  Blake3Digest out{};
  blake3_hasher_finalize(&hasher, out.data(), out.size());
  return out;
}

}  // namespace vesk_identity
