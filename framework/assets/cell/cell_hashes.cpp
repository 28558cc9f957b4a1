/*
 * Computes both cell hashes by chaining mix64 over their inputs, so the order of the inputs
 * matters. import_cell compares the results with values stored in cell files, so changing any step
 * makes existing files fail.
 */
#include "framework/assets/cell/cell_hashes.h"

#include <bit>
#include <cstring>

#include "framework/base/little_endian.h"

namespace vesk_assets::cell {
namespace {

std::uint64_t cell_word_le(const std::uint8_t* p) { return vesk::load_le<std::uint64_t>(p); }

// Maps 0, -1, 1, -2 to 0, 1, 2, 3. The work is done in 32 bits before widening, so the upper half
// stays zero.
std::uint64_t cell_zigzag(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return static_cast<std::uint64_t>((u << 1) ^ static_cast<std::uint32_t>(v >> 31));
}

}  // namespace

std::uint64_t cell_checksum(std::span<const std::uint8_t> bytes) {
  const std::size_t m = bytes.size();
  std::uint64_t h = mix64(mix64(static_cast<std::uint64_t>(m)) ^ kCellChecksumSeed);
  const std::size_t whole = m / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) h = mix64(h ^ mix64(cell_word_le(bytes.data() + at)));
  // For 13 bytes the loop takes 8 and the other 5 land here, followed by three zeros.
  std::uint8_t tail[8] = {};
  if (m > whole) std::memcpy(tail, bytes.data() + whole, m - whole);
  return mix64(h ^ mix64(cell_word_le(tail)));
}

std::uint64_t derive_cell_seed(std::uint64_t world_seed, std::string_view layer, std::int32_t x, std::int32_t y,
                               std::int32_t z) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  // The cast keeps bytes above 127 from being sign-extended where char is signed.
  for (const char c : layer) h = mix64(h ^ mix64(static_cast<std::uint8_t>(c)));
  std::uint64_t a = mix64(h) ^ world_seed;
  a = mix64(a) ^ mix64(cell_zigzag(x));
  a = mix64(a) ^ mix64(cell_zigzag(y));
  a = mix64(a) ^ mix64(cell_zigzag(z));
  return mix64(a);
}

}  // namespace vesk_assets::cell
