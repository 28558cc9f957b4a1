#pragma once
// Appends bit fields most-significant bit first, as the FLAC format lays them out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace murmel {

class BitWriter {
 public:
  BitWriter() = default;
  explicit BitWriter(std::size_t reserve_bytes) { bytes_.reserve(reserve_bytes); }

  // Appends the `bits` low bits of `value` (0 to 64 bits; above 32 the high part goes first).
  void write(std::uint64_t value, unsigned bits) {
    if (bits > 32) {
      write32(static_cast<std::uint32_t>(value >> 32), bits - 32);
      bits = 32;
    }
    write32(static_cast<std::uint32_t>(value), bits);
  }

  // Appends `count` zero bits.
  void write_zeros(std::uint64_t count) {
    while (count > 32) {
      write32(0, 32);
      count -= 32;
    }
    write32(0, static_cast<unsigned>(count));
  }

  // Appends `value` as q = value >> m zero bits, a one bit and the m low bits of value.
  void write_rice(std::uint32_t value, unsigned m) {
    std::uint32_t q = value >> m;
    // The one bit and the m low bits form one field of m + 1 bits.
    const std::uint32_t tail = (1u << m) | (value & ((1u << m) - 1u));
    if (q + m + 1 <= 32) {
      write32(tail, q + m + 1);
      return;
    }
    while (q > 32) {
      write32(0, 32);
      q -= 32;
    }
    write32(0, q);
    write32(tail, m + 1);
  }

  // Appends the Rice codes of u[0], ..., u[n - 1], all with parameter m: the same bits as
  // write_rice on each. The pending bits and the output position stay in locals across the run
  // (stores through the byte buffer would otherwise make the compiler reload them per code), and
  // each code is followed by an unconditional 8-byte store of the pending bits and an advance by
  // the whole bytes among them: whether a code completes a word depends on the data, and a branch
  // on it mispredicts often enough to cost more than the store. The bytes past the advance are
  // rewritten by the next store, so the buffer's contents beyond len_ stay free.
  void write_rice_run(const std::uint32_t* u, std::size_t n, unsigned m) {
    const std::uint32_t low_mask = (1u << m) - 1u;
    const std::uint32_t one = 1u << m;
    // Codes of at most 32 bits advance at most 4 bytes each; pending bits (fewer than 32 at the
    // start, 7 after the first code) add at most 4 more, and the last store writes 8.
    constexpr std::size_t kChunk = 256;
    std::size_t i = 0;
    while (i < n) {
      const std::size_t end = std::min(n, i + kChunk);
      while (len_ + 4 * (end - i) + 16 > bytes_.size()) grow();
      std::uint8_t* const out = bytes_.data();
      std::uint64_t acc = acc_;
      unsigned fill = fill_;
      std::size_t len = len_;
      for (; i < end; ++i) {
        const std::uint32_t v = u[i];
        const unsigned bits = (v >> m) + m + 1;
        if (bits > 32) [[unlikely]] break;
        // fill stays below 32 + 32 here, and at least 1, so both shifts are defined.
        acc = (acc << bits) | one | (v & low_mask);
        fill += bits;
        const std::uint64_t word = __builtin_bswap64(acc << (64 - fill));
        std::memcpy(out + len, &word, sizeof word);
        len += fill >> 3;
        fill &= 7;
      }
      acc_ = acc;
      fill_ = fill;
      len_ = len;
      // A long run of zeros (the code is longer than 32 bits) takes the general path.
      if (i < end) write_rice(u[i++], m);
    }
  }

  // Pads the last partial byte with zero bits.
  void pad_to_byte() {
    if (fill_ % 8 != 0) write32(0, 8 - fill_ % 8);
    flush_whole_bytes();
  }

  // Pads to a byte boundary and hands over every byte written.
  std::vector<std::uint8_t> finish() {
    pad_to_byte();
    bytes_.resize(len_);
    std::vector<std::uint8_t> out = std::move(bytes_);
    bytes_ = {};
    len_ = 0;
    return out;
  }

  // The bytes written so far; only at a byte boundary (after pad_to_byte or whole-byte writes).
  std::span<const std::uint8_t> aligned_bytes() {
    flush_whole_bytes();
    return {bytes_.data(), len_};
  }

  // Bits written so far.
  std::uint64_t bit_count() const { return static_cast<std::uint64_t>(len_) * 8 + fill_; }

 private:
  // Keeps fewer than 32 bits pending, so a shift by up to 32 never loses any.
  void write32(std::uint32_t value, unsigned bits) {
    if (bits == 0) return;
    const std::uint64_t masked = bits == 32 ? value : (value & ((1u << bits) - 1u));
    acc_ = (acc_ << bits) | masked;
    fill_ += bits;
    if (fill_ >= 32) {
      fill_ -= 32;
      put32(static_cast<std::uint32_t>(acc_ >> fill_));
    }
  }

  void grow() { bytes_.resize(std::max({std::size_t{64}, bytes_.size() * 2, bytes_.capacity()})); }

  void put32(std::uint32_t word) {
    if (len_ + 4 > bytes_.size()) grow();
    std::uint8_t* p = bytes_.data() + len_;
    p[0] = static_cast<std::uint8_t>(word >> 24);
    p[1] = static_cast<std::uint8_t>(word >> 16);
    p[2] = static_cast<std::uint8_t>(word >> 8);
    p[3] = static_cast<std::uint8_t>(word);
    len_ += 4;
  }

  void flush_whole_bytes() {
    while (fill_ >= 8) {
      fill_ -= 8;
      if (len_ + 1 > bytes_.size()) grow();
      bytes_[len_++] = static_cast<std::uint8_t>(acc_ >> fill_);
    }
  }

  std::vector<std::uint8_t> bytes_;  // sized ahead; the first len_ bytes are written
  std::size_t len_ = 0;
  std::uint64_t acc_ = 0;  // the low fill_ bits are pending, oldest first
  unsigned fill_ = 0;
};

}  // namespace murmel
