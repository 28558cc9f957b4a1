#include "framework/identity/blake3_hash.h"

#include <blake3.h>

namespace vesk_identity {

Blake3Digest blake3_digest(std::string_view bytes) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, bytes.data(), bytes.size());
  Blake3Digest out{};
  blake3_hasher_finalize(&hasher, out.data(), out.size());
  return out;
}

}  // namespace vesk_identity
