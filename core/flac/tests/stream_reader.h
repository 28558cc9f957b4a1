/*
 * Parsing goes front to back in one pass: the 42 bytes of stream header, then frame after frame
 * until the bytes run out. A fresh bit reader is placed at each frame's first byte, and the
 * position after its footer is where the next frame must begin. Only the forms accepted here get
 * through; a mismatch throws, which fails the calling test. Samples of all frames are joined in
 * one vector, while each frame's choices are kept apart.
 */
#pragma once
// A small FLAC reader for the tests: walks the stream the encoder writes, checks both CRCs of every
// frame and decodes the samples, keeping what each frame chose so tests can look at it.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/flac/crc.h"

namespace murmel::testing {

class BitReader {
 public:
  // The position is kept in bits, so fields may start anywhere within a byte.
  BitReader(std::span<const std::uint8_t> bytes, std::size_t byte_pos) : bytes_(bytes), pos_(byte_pos * 8) {}

  // Takes the most significant bit first, up to 64 bits. Zero bits give 0 without moving, which
  // Rice parameter 0 relies on.
  std::uint64_t read(unsigned bits) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < bits; ++i) {
      if (pos_ / 8 >= bytes_.size()) throw std::runtime_error("stream ends inside a field");
      v = v << 1 | ((bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1u);
      ++pos_;
    }
    return v;
  }
  std::int64_t read_signed(unsigned bits) {
    const std::uint64_t v = read(bits);
    // Two's complement: 16 bits of 0xFFFD are 65533 - 65536 = -3. The width must be 1 to 63.
    return (v >> (bits - 1)) ? static_cast<std::int64_t>(v) - (std::int64_t{1} << bits) : static_cast<std::int64_t>(v);
  }
  // Rounds up to a whole byte and stays put when already on one: bit 50 becomes 56.
  void align() { pos_ = (pos_ + 7) / 8 * 8; }
  std::size_t byte_pos() const { return pos_ / 8; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_;
};

struct FrameInfo {
  std::size_t offset = 0;          // of the sync code, from the start of the stream
  std::size_t size = 0;            // bytes, footer included
  std::uint64_t number = 0;        // decoded frame number
  std::size_t number_bytes = 0;    // length of its coding
  std::size_t block = 0;           // samples
  std::uint8_t subframe_byte = 0;  // 0x00 constant, 0x02 verbatim, 0x10 + 2k fixed order k
  unsigned partition_order = 0;    // fixed subframes only
  std::vector<unsigned> params;    // fixed subframes only
};

struct ParsedStream {
  std::uint32_t min_block = 0, max_block = 0, min_frame = 0, max_frame = 0, sample_rate = 0;
  unsigned channels = 0, bits = 0;
  std::uint64_t total = 0;
  bool md5_zero = false;
  std::vector<FrameInfo> frames;
  std::vector<std::int16_t> samples;
};

inline ParsedStream parse_stream(std::span<const std::uint8_t> s) {
  ParsedStream out;
  // 42 is the 4-byte marker, a 4-byte block header and the 34-byte STREAMINFO body.
  if (s.size() < 42 || std::string(s.begin(), s.begin() + 4) != "fLaC") throw std::runtime_error("no fLaC");
  BitReader r(s, 4);
  if (r.read(32) != 0x80000022) throw std::runtime_error("not one last STREAMINFO block of 34 bytes");
  out.min_block = static_cast<std::uint32_t>(r.read(16));
  out.max_block = static_cast<std::uint32_t>(r.read(16));
  out.min_frame = static_cast<std::uint32_t>(r.read(24));
  out.max_frame = static_cast<std::uint32_t>(r.read(24));
  out.sample_rate = static_cast<std::uint32_t>(r.read(20));
  // Channels and sample width are stored less one.
  out.channels = static_cast<unsigned>(r.read(3)) + 1;
  out.bits = static_cast<unsigned>(r.read(5)) + 1;
  out.total = r.read(36);
  out.md5_zero = true;
  for (int i = 0; i < 16; ++i) out.md5_zero = out.md5_zero && r.read(8) == 0;

  std::size_t pos = 42;
  while (pos < s.size()) {
    FrameInfo f;
    f.offset = pos;
    BitReader fr(s, pos);
    if (fr.read(16) != 0xFFF8) throw std::runtime_error("bad sync");
    // Block size code 7 means that a 16-bit size follows the frame number, which is read below.
    if (fr.read(4) != 7 || fr.read(4) != 5 || fr.read(4) != 0 || fr.read(3) != 4 || fr.read(1) != 0)
      throw std::runtime_error("bad frame header fields");
    const std::uint64_t lead = fr.read(8);
    unsigned extra = 0;
    std::uint64_t number = lead;
    if (lead >= 0x80) {
      while ((lead << (extra + 1)) & 0x80) ++extra;  // ones after the first
      // For 0xC2 0x80, extra is 1, the mask 0x1F leaves 2, and the continuation byte gives 2 << 6
      // | 0 = 128.
      number = lead & (0x7Fu >> (extra + 1));
      for (unsigned i = 0; i < extra; ++i) {
        const std::uint64_t c = fr.read(8);
        if ((c & 0xC0) != 0x80) throw std::runtime_error("bad continuation byte");
        number = number << 6 | (c & 0x3F);
      }
    }
    f.number = number;
    f.number_bytes = 1 + extra;
    f.block = static_cast<std::size_t>(fr.read(16)) + 1;
    // Taken before the CRC byte is read, so the checksum covers the header from the sync code up
    // to that byte.
    const std::size_t crc8_at = fr.byte_pos();
    if (fr.read(8) != flac_crc8(s.subspan(pos, crc8_at - pos))) throw std::runtime_error("bad CRC-8");

    f.subframe_byte = static_cast<std::uint8_t>(fr.read(8));
    std::vector<std::int64_t> x;
    if (f.subframe_byte == 0x00) {
      x.assign(f.block, fr.read_signed(16));
    } else if (f.subframe_byte == 0x02) {
      for (std::size_t i = 0; i < f.block; ++i) x.push_back(fr.read_signed(16));
    } else if (f.subframe_byte >= 0x10 && f.subframe_byte <= 0x18 && f.subframe_byte % 2 == 0) {
      const unsigned k = (f.subframe_byte - 0x10) / 2;
      for (unsigned i = 0; i < k; ++i) x.push_back(fr.read_signed(16));
      if (fr.read(2) != 0) throw std::runtime_error("unexpected residual coding method");
      f.partition_order = static_cast<unsigned>(fr.read(4));
      const std::size_t parts = std::size_t{1} << f.partition_order;
      const std::size_t len = f.block >> f.partition_order;
      for (std::size_t j = 0; j < parts; ++j) {
        const unsigned m = static_cast<unsigned>(fr.read(4));
        f.params.push_back(m);
        // The k warm-up samples count towards the first partition: 16 samples at order 2 in one
        // partition leave 14 residuals.
        const std::size_t n = j == 0 ? len - k : len;
        for (std::size_t i = 0; i < n; ++i) {
          std::uint64_t q = 0;
          while (fr.read(1) == 0) ++q;
          // With m = 1 the bits 0011 give q = 2 and u = 5, which unfolds to -3; even values unfold
          // to u / 2.
          const std::uint64_t u = q << m | fr.read(m);
          const std::int64_t res = (u & 1) ? -static_cast<std::int64_t>(u >> 1) - 1 : static_cast<std::int64_t>(u >> 1);
          const std::size_t t = x.size();
          // Row k holds the weights of the previous samples, nearest first. Order 2 after 0, 1
          // predicts 2 * 1 - 0 = 2, so residual 1 gives 3. The warm-up samples ensure that k
          // earlier values exist.
          static constexpr std::int64_t c[5][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, -1, 0, 0}, {3, -3, 1, 0}, {4, -6, 4, -1}};
          std::int64_t pred = 0;
          for (unsigned a = 0; a < k; ++a) pred += c[k][a] * x[t - 1 - a];
          x.push_back(pred + res);
        }
      }
    } else {
      throw std::runtime_error("unexpected subframe header byte");
    }
    // The subframe may end inside a byte, but the CRC-16 starts on a byte boundary and also covers
    // the padding.
    fr.align();
    const std::size_t crc16_at = fr.byte_pos();
    if (fr.read(16) != flac_crc16(s.subspan(pos, crc16_at - pos))) throw std::runtime_error("bad CRC-16");
    f.size = fr.byte_pos() - pos;
    for (std::int64_t v : x) {
      // Checked while still 64 bits wide, since the narrowing below would hide an overflow.
      if (v < -32768 || v > 32767) throw std::runtime_error("decoded sample out of range");
      out.samples.push_back(static_cast<std::int16_t>(v));
    }
    pos = fr.byte_pos();
    out.frames.push_back(std::move(f));
  }
  return out;
}

}  // namespace murmel::testing
