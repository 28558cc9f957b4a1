/* The nodes of BLAKE3's hash tree from the library's own compression functions, for a hash that
   is kept up to date as parts of its input change: chunk chaining values (many at once through the
   library's SIMD path), the chaining value of a parent, and the root's output. */
#include <string.h>

#include "blake3_impl.h"
#include "framework/identity/blake3_nodes.h"

static void store_words(const uint32_t words[8], uint8_t out[32]) {
  for (size_t i = 0; i < 8; ++i) {
    out[4 * i] = (uint8_t)words[i];
    out[4 * i + 1] = (uint8_t)(words[i] >> 8);
    out[4 * i + 2] = (uint8_t)(words[i] >> 16);
    out[4 * i + 3] = (uint8_t)(words[i] >> 24);
  }
}

void vesk_blake3_full_chunks(const uint8_t* const* chunks, size_t count, uint64_t first_index, uint8_t* out) {
  blake3_hash_many(chunks, count, BLAKE3_CHUNK_LEN / BLAKE3_BLOCK_LEN, IV, first_index, true, 0, CHUNK_START,
                   CHUNK_END, out);
}

void vesk_blake3_chunk(const uint8_t* input, size_t length, uint64_t index, int root, uint8_t out[32]) {
  uint32_t cv[8];
  memcpy(cv, IV, sizeof(cv));
  size_t at = 0;
  for (;;) {
    uint8_t block[BLAKE3_BLOCK_LEN] = {0};
    const size_t take = length - at < BLAKE3_BLOCK_LEN ? length - at : BLAKE3_BLOCK_LEN;
    if (take > 0) memcpy(block, input + at, take);
    const int first = at == 0, last = at + take >= length;
    uint8_t flags = (uint8_t)((first ? CHUNK_START : 0) | (last ? CHUNK_END : 0));
    if (last && root) {
      uint8_t output[64];
      blake3_compress_xof(cv, block, (uint8_t)take, index, (uint8_t)(flags | ROOT), output);
      memcpy(out, output, 32);
      return;
    }
    blake3_compress_in_place(cv, block, (uint8_t)take, index, flags);
    at += take;
    if (last) break;
  }
  store_words(cv, out);
}

void vesk_blake3_parent(const uint8_t left[32], const uint8_t right[32], int root, uint8_t out[32]) {
  uint8_t block[BLAKE3_BLOCK_LEN];
  memcpy(block, left, 32);
  memcpy(block + 32, right, 32);
  if (root) {
    uint8_t output[64];
    blake3_compress_xof(IV, block, BLAKE3_BLOCK_LEN, 0, PARENT | ROOT, output);
    memcpy(out, output, 32);
    return;
  }
  uint32_t cv[8];
  memcpy(cv, IV, sizeof(cv));
  blake3_compress_in_place(cv, block, BLAKE3_BLOCK_LEN, 0, PARENT);
  store_words(cv, out);
}
