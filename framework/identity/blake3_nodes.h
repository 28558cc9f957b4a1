#pragma once
/* BLAKE3's tree nodes (see blake3_nodes.c); C linkage, 32-byte values. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The chaining values of `count` whole 1,024-byte chunks with consecutive indices from
   `first_index`, 32 bytes each into `out`. */
void vesk_blake3_full_chunks(const uint8_t* const* chunks, size_t count, uint64_t first_index, uint8_t* out);
/* One chunk of `length` bytes (at most 1,024; 0 only for an empty input): its chaining value, or
   with `root` the hash of an input that is this one chunk. */
void vesk_blake3_chunk(const uint8_t* input, size_t length, uint64_t index, int root, uint8_t out[32]);
/* The chaining value of a parent, or with `root` the hash of the input the tree holds. */
void vesk_blake3_parent(const uint8_t left[32], const uint8_t right[32], int root, uint8_t out[32]);

#ifdef __cplusplus
}
#endif
