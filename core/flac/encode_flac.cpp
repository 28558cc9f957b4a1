#include "core/flac/encode_flac.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "core/flac/bit_writer.h"
#include "core/flac/crc.h"
#include "core/flac/fixed_planner.h"

namespace murmel {
namespace {

using flac_detail::FixedPlanner;
using flac_detail::RicePlan;

// Chooses and writes one block's subframe; keeps its scratch between blocks.
class SubframeWriter {
 public:
  void write(std::span<const std::int16_t> s, BitWriter& out) {
    const std::size_t b = s.size();
    if (std::all_of(s.begin(), s.end(), [&](std::int16_t v) { return v == s[0]; })) {
      out.write(0x00, 8);
      out.write(static_cast<std::uint16_t>(s[0]), 16);
      return;
    }
    const flac_detail::FixedChoice choice = planner_.choose(s);
    const unsigned k = choice.order;
    const RicePlan& plan = choice.plan;
    if (plan.bits >= 16 * static_cast<std::uint64_t>(b) + 8) {
      out.write(0x02, 8);
      for (std::int16_t v : s) out.write(static_cast<std::uint16_t>(v), 16);
      return;
    }
    out.write(0x10 + 2 * k, 8);
    for (unsigned i = 0; i < k; ++i) out.write(static_cast<std::uint16_t>(s[i]), 16);
    out.write(0, 2);  // residual coding method 0: 4-bit Rice parameters
    out.write(plan.partition_order, 4);
    folded_.resize(b);
    flac_detail::fold_residuals(s, k, folded_.data());
    const std::size_t parts = std::size_t{1} << plan.partition_order;
    const std::size_t len = b >> plan.partition_order;
    for (std::size_t j = 0; j < parts; ++j) {
      const unsigned m = plan.params[j];
      out.write(m, 4);
      const std::size_t from = j == 0 ? k : j * len;
      out.write_rice_run(folded_.data() + from, (j + 1) * len - from, m);
    }
  }

 private:
  FixedPlanner planner_;
  std::vector<std::uint32_t> folded_;
};

// The frame number in the format's UTF-8-like coding (up to 36 bits in 7 bytes).
void write_coded_number(BitWriter& out, std::uint64_t v) {
  if (v < 0x80) {
    out.write(v, 8);
    return;
  }
  unsigned bytes = 2;
  while (bytes < 7 && v >= (std::uint64_t{1} << (5 * bytes + 1))) ++bytes;
  // The lead byte: `bytes` one bits, a zero, then the top bits of the value (none for 7 bytes).
  const std::uint64_t lead = (0xFFu << (8 - bytes)) & 0xFFu;
  out.write(lead | (v >> (6 * (bytes - 1))), 8);
  for (unsigned i = bytes - 1; i-- > 0;) out.write(0x80 | ((v >> (6 * i)) & 0x3F), 8);
}

}  // namespace

std::vector<std::uint8_t> encode_flac(std::span<const std::int16_t> samples) {
  const std::size_t n = samples.size();
  BitWriter out(n + 64);

  out.write(0x664C6143, 32);  // "fLaC"
  out.write(0x80000022, 32);  // last metadata block, STREAMINFO, 34 bytes
  const std::uint64_t block_field = std::clamp<std::size_t>(n, 16, kFlacBlockSize);
  out.write(block_field, 16);  // minimum block size
  out.write(block_field, 16);  // maximum block size
  out.write(0, 24);            // minimum frame size: unknown
  out.write(0, 24);            // maximum frame size: unknown
  out.write(kFlacSampleRate, 20);
  out.write(0, 3);   // one channel
  out.write(15, 5);  // 16 bits per sample
  out.write(n, 36);  // total samples (a recording never comes near 2^36)
  out.write(0, 64);  // MD5 not computed
  out.write(0, 64);

  SubframeWriter subframe;
  std::uint64_t frame_index = 0;
  for (std::size_t start = 0; start < n; start += kFlacBlockSize, ++frame_index) {
    const std::span<const std::int16_t> block = samples.subspan(start, std::min(kFlacBlockSize, n - start));
    // Each frame starts on a byte boundary; its CRCs cover the bytes from its sync code on.
    const std::size_t frame_start = out.aligned_bytes().size();
    out.write(0xFFF8, 16);  // sync code, reserved bit, fixed block size
    out.write(0x7, 4);      // block size minus 1 follows in 16 bits
    out.write(0x5, 4);      // 16 kHz
    out.write(0x0, 4);      // one channel
    out.write(0x4, 3);      // 16 bits per sample
    out.write(0, 1);
    write_coded_number(out, frame_index);
    out.write(block.size() - 1, 16);
    out.write(flac_crc8(out.aligned_bytes().subspan(frame_start)), 8);
    subframe.write(block, out);
    out.pad_to_byte();
    out.write(flac_crc16(out.aligned_bytes().subspan(frame_start)), 16);
  }
  return out.finish();
}

}  // namespace murmel
